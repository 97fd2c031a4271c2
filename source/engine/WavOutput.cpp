#include "engine/WavOutput.h"

namespace
{
// The raw-stream overload is deprecated in recent JUCE 8 releases but present in 7 and 8 alike; the writer owns
// the stream once it is created.
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream, double sampleRate,
                                                          int numChannels, int bitsPerSample)
{
    juce::WavAudioFormat wav;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    if (writer != nullptr)
        stream.release();
    return writer;
}

SampleQuantiser::Dither ditherFor (RenderOptions::SampleFormat format, bool noiseShaping)
{
    if (format != RenderOptions::SampleFormat::int16)
        return SampleQuantiser::Dither::none;
    return noiseShaping ? SampleQuantiser::Dither::shaped : SampleQuantiser::Dither::triangular;
}
} // namespace

WavOutput::WavOutput (const juce::File& targetFile, double rate, int channels, RenderOptions::SampleFormat sampleFormat,
                      bool noiseShaping)
    : target (targetFile),
      sampleRate (rate),
      numChannels (channels),
      format (sampleFormat),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile),
      // Seeded by the file's name, so stems written side by side get dither of their own, and a render its own file.
      quantiser (RenderOptions::bitsPerSample (sampleFormat), ditherFor (sampleFormat, noiseShaping), channels,
                 (uint64_t) targetFile.getFileName().hashCode64()),
      integers ((size_t) std::max (0, channels))
{
}

WavOutput::~WavOutput() = default;

bool WavOutput::fail (const juce::String& message)
{
    if (error.isEmpty())
        error = message;
    writer.reset();
    temporary.deleteTemporaryFile();
    return false;
}

bool WavOutput::open()
{
    const auto cannotWrite = "could not write " + target.getFullPathName();

    if (target.isDirectory())
        return fail (cannotWrite + ": it is a folder");

    auto file = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (file->failedToOpen())
        return fail (cannotWrite + ": " + file->getStatus().getErrorMessage());

    std::unique_ptr<juce::OutputStream> stream (std::move (file));
    writer = createWavWriter (stream, sampleRate, numChannels, RenderOptions::bitsPerSample (format));
    if (writer == nullptr)
        return fail (cannotWrite);

    return true;
}

bool WavOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr)
        return false;

    if (format == RenderOptions::SampleFormat::float32)
    {
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return fail ("could not write " + target.getFullPathName() + " (disk full?)");
    }
    else
    {
        // The writer's own conversion truncates; the steps are worked out here and handed over as integers.
        std::vector<const int*> channels ((size_t) numChannels + 1, nullptr);
        for (int c = 0; c < numChannels; ++c)
        {
            auto& samples = integers[(size_t) c];
            samples.resize ((size_t) numSamples);
            if (c < buffer.getNumChannels())
                quantiser.quantise (c, buffer.getReadPointer (c), samples.data(), numSamples);
            else
                std::fill (samples.begin(), samples.end(), 0);
            channels[(size_t) c] = samples.data();
        }

        if (! writer->write (channels.data(), numSamples))
            return fail ("could not write " + target.getFullPathName() + " (disk full?)");
    }

    samplesWritten += numSamples;
    return true;
}

bool WavOutput::commit()
{
    if (writer == nullptr)
        return false;

    const auto flushed = writer->flush();
    writer.reset(); // finishes the header and closes the file

    // Every sample must have reached the disk before the old target goes.
    const auto bytesPerFrame = (juce::int64) numChannels * RenderOptions::bitsPerSample (format) / 8;
    if (! flushed || temporary.getFile().getSize() < samplesWritten * bytesPerFrame)
        return fail ("could not write " + target.getFullPathName() + " (disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("could not replace " + target.getFullPathName());

    return true;
}
