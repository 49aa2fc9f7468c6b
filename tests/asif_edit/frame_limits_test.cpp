// Frames at the largest sizes the engine takes: every byte of a plane is
// reachable (offsets beyond int are never formed), and one byte more per
// plane is refused with a message instead of a crash.
#include "core/environment.h"
#include "core/error.h"
#include "core/frame.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace asif;

TEST(FrameLimits, TheLargestFramesFillAndCropAndOneRowMoreIsRefused)
{
    const struct {
        const char* type;
        int width, height;
        bool accepted;
    } cases[] = {
        {"RGB32", 32768, 16383, true},  {"RGB32", 32768, 16384, false}, {"RGB32", 32768, 16385, false},
        {"RGB24", 32768, 21845, true},  {"RGB24", 32768, 21846, false}, {"RGB24", 32768, 32768, false},
        {"YUY2", 32768, 32767, true},   {"YUY2", 32768, 32768, false},  {"YV12", 32768, 32768, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        Environment env;
        const std::vector<Argument> args = {{"length", Value(1)},
                                            {"width", Value(c.width)},
                                            {"height", Value(c.height)},
                                            {"pixel_type", Value(std::string(c.type))},
                                            {"color", Value(0x204060)}};
        if (!c.accepted) {
            try {
                env.call("BlankClip", args);
                ADD_FAILURE() << "accepted";
            } catch (const AsifError& e) {
                EXPECT_NE(std::string(e.what()).find("a plane must take at most 2147483647 bytes"), std::string::npos)
                    << e.what();
            }
            continue;
        }
        ClipPtr clip = env.call("BlankClip", args).asClip();
        FramePtr frame = clip->getFrame(0);
        // The last byte of every plane holds the colour.
        for (int i = 0; i < frame->planeCount(); ++i) {
            const int p = Frame::planeCode(i);
            const uint8_t* last = frame->read(p) + ptrdiff_t(frame->height(p) - 1) * frame->pitch(p) + frame->rowSize(p) - 1;
            const uint8_t* first = frame->read(p) + frame->rowSize(p) - 1;
            EXPECT_EQ(*last, *first) << "plane " << i;
        }
        if (std::string(c.type) == "RGB32") {
            EXPECT_EQ(frame->read(0)[ptrdiff_t(c.height - 1) * frame->pitch(0) + 2], 0x20);
        }
        // The picture's first and last rows, cropped out (RGB keeps the first ones last in memory).
        for (const int top : {0, c.height - 2}) {
            FramePtr corner = env.call("Crop", {{"", Value(clip)}, {"", Value(c.width - 4)}, {"", Value(top)},
                                                {"", Value(4)}, {"", Value(2)}})
                                  .asClip()
                                  ->getFrame(0);
            for (int i = 0; i < corner->planeCount(); ++i) {
                const int p = Frame::planeCode(i);
                EXPECT_EQ(corner->read(p)[ptrdiff_t(corner->height(p) - 1) * corner->pitch(p)], frame->read(p)[0])
                    << "plane " << i << ", top " << top;
            }
        }
    }
}
