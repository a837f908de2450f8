#pragma once

#include "Platform/AudioOutput.h"

// Streams through QtMultimedia's QAudioSink in pull mode: the sink reads a
// QIODevice that calls the render function. Each stream has its own thread,
// which is the audio thread the render function runs on. Without a default
// audio output the stream reports its failure and plays nothing.
class QtAudioOutput final : public AudioOutput {
public:
    std::unique_ptr<AudioStream> start(int sampleRate, Render render, Failure failed) override;
};
