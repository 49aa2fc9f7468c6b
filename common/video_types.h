#pragma once
// The video files the programs open, for their open dialogs ("Name|patterns").
namespace vshared {

inline constexpr const char* VideoPatterns =
    "*.mpg;*.mpeg;*.m2v;*.vob;*.ts;*.m2ts;*.mts;*.mkv;*.mp4;*.m4v;*.mov;*.avi;*.ogm;*.d2v;*.dga;*.avs";

} // namespace vshared
