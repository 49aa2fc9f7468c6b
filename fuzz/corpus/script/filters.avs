v = veltovideosource
a = v.TFM(mode=1, pp=6, slow=2).TDecimate(mode=1)
b = v.FieldDeinterlace(full=false).KernelDeint(order=1)
c = v.TDeint(mode=0).LanczosResize(16, 8, taps=4)
d = v.Telecide(guide=1, post=4).TelecideHints(v.NNEDI())
e = v.FieldHint(ovr="hints.txt")
a.Trim(0, 3) + a.Trim(4, -2)
