function Preset0(clip c) {
#Name: Default
c
Trim(0,3)
return last
}
function Preset1(clip c) {
c
AssumeBFF().Telecide(order=0, guide=1, post=2).Decimate(cycle=5)
return last
}
veltovideosource
PresetClip0=Preset0()
PresetClip1=Preset1(veltovideosource)
PresetClip0.Trim(0,1).deleteframe(1)+PresetClip1.Trim(2,5)++PresetClip0.Trim(6,0)
