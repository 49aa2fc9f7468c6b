#include "common/asif_binding.h"
#include "common/frame_transfer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EAsifException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Binding, InvokeMessages)
{
    TAsifScriptEnvironment env;
    EXPECT_EQ(messageOf([&] { env.Invoke("NoSuchThing"); }), "Function \"NoSuchThing\" does not exist.");
    env.IntArg(5);
    EXPECT_EQ(messageOf([&] { env.Invoke("Trim"); }),
              "Failed to invoke \"Trim\"\r\nScript error: Invalid arguments to function \"Trim\"");
    // The failed call consumed its arguments: the next call starts clean.
    env.IntArg(8, "width");
    env.IntArg(4, "height");
    env.IntArg(3, "length");
    env.CharArg("YV12", "pixel_type");
    IAsifClipPtr clip = env.InvokeWithClipResult("BlankClip");
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 3);
    env.ClipArg(clip);
    env.IntArg(2, "");
    env.IntArg(0);
    EXPECT_EQ(env.InvokeWithClipResult("trim")->GetVideoInfo().num_frames, 1);
    env.ClipArg(clip);
    EXPECT_EQ(messageOf([&] { env.InvokeWithClipResult("AssumeTFF"); }), "");
    env.ClipArg(clip);
    AVSValueStruct v = env.Invoke("AssumeTFF"); // a clip result nobody keeps is released
    EXPECT_EQ(v.AVSType, ASIF_TYPE_CLIP);
    EXPECT_EQ(v.ClipVal, nullptr);
    EXPECT_TRUE(env.FunctionExists("FREEZEFRAME"));
    EXPECT_FALSE(env.FunctionExists("Tirm"));
}

TEST(Binding, ClipNotReturnedAndPluginErrors)
{
    TAsifScriptEnvironment env;
    env.CharArg(std::string(TEST_PLUGIN_DIR) + "common_test_plugin.so");
    env.Invoke("LoadPlugin");
    EXPECT_EQ(env.Invoke("PluginAnswer").IntVal, 42);
    EXPECT_EQ(messageOf([&] { env.InvokeWithClipResult("PluginAnswer"); }),
              "Clip not returned for \"PluginAnswer\": it gave an int");
    env.CharArg("/nonexistent/plugin.so");
    EXPECT_EQ(messageOf([&] { env.Invoke("LoadPlugin"); }),
              "Failed to invoke \"LoadPlugin\"\r\nLoadPlugin: unable to load \"/nonexistent/plugin.so\"");
    // The engine's own text is kept apart for front ends that show it alone.
    env.CharArg("/nonexistent/plugin.so");
    try {
        env.Invoke("LoadPlugin");
        ADD_FAILURE();
    } catch (const EInvokeFailed& e) {
        EXPECT_EQ(e.EngineText(), "LoadPlugin: unable to load \"/nonexistent/plugin.so\"");
    }
    // An empty script gives no clip, and the message says why that may be.
    env.CharArg("");
    EXPECT_EQ(messageOf([&] { env.InvokeWithClipResult("Eval"); }),
              "Clip not returned for \"Eval\": it gave nothing (the script is empty, or its last statement is an "
              "assignment or a definition)");
}

TEST(FrameTransfer, CopyAndWeaveFlipRgbRows)
{
    TAsifScriptEnvironment env;
    // Frame k of a 4-line RGB32 clip: picture row y has blue = 10*k + y.
    std::vector<IAsifClipPtr> frames;
    for (int k = 0; k < 2; ++k) {
        std::vector<IAsifClipPtr> rows;
        for (int y = 0; y < 4; ++y) {
            env.IntArg(2, "width");
            env.IntArg(1, "height");
            env.IntArg(1, "length");
            env.IntArg(10 * k + y, "color");
            rows.push_back(env.InvokeWithClipResult("BlankClip"));
        }
        for (auto& r : rows) env.ClipArg(r);
        frames.push_back(env.InvokeWithClipResult("StackVertical"));
    }
    env.ClipArg(frames[0]);
    env.ClipArg(frames[1]);
    IAsifClipPtr clip = env.InvokeWithClipResult("AlignedSplice");

    std::vector<uint8_t> bits(2 * 4 * 4);
    ImageView image{bits.data(), 8, 2, 4};
    auto blueOfRow = [&](int y) { return int(bits[size_t(y) * 8]); };
    CopyFrameToImage(*clip, 1, image);
    EXPECT_EQ((std::vector<int>{blueOfRow(0), blueOfRow(1), blueOfRow(2), blueOfRow(3)}), (std::vector<int>{10, 11, 12, 13}));
    // Memory lines 0 and 2 (picture rows 3 and 1) from frame 0, the others from frame 1.
    WeaveFramesToImage(*clip, 0, 1, image);
    EXPECT_EQ((std::vector<int>{blueOfRow(0), blueOfRow(1), blueOfRow(2), blueOfRow(3)}), (std::vector<int>{10, 1, 12, 3}));
}
