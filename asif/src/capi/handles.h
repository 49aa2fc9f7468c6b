#pragma once
#include "core/clip.h"
#include "core/environment.h"

// The opaque handles of the C interface.
struct AsifLibrary {
    int refs = 0;
};

struct AsifEnvironment {
    asif::Environment env;
};

struct AsifClip {
    asif::ClipPtr clip;
};

struct AsifVideoFrame {
    asif::FramePtr frame;
};
