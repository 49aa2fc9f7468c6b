/* block */ [* nested [* comment *] *]
global g = 3
x = g * 2 + 1 - 4 / 2 % 3 / (1)
s = "a" + """b"c""" + String(1.5, "%.3f")
b = x > 2 && x < 10 || !false ? yes : no
try {
  Assert(b, "not b")
} catch (err) {
  e = err
}
function F(int a, float "f", string "t") {
  return Default(f, 1.0) * a
}
\
y = F(2, f=0.5) \
  + $FF
BlankClip(length=20, width=32, height=16, pixel_type="YUY2", fps=30000, fps_denominator=1001)
StackVertical(last, last).Crop(0, 0, 0, 16).ConvertToYV12(interlaced=true)
FreezeFrame(1, 3, 5).AssumeFPS(24000, 1001).BilinearResize(16, 8)
