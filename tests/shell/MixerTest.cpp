#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Diagnostics.h"
#include "shell/core/HeadlessWaveOutput.h"
#include "shell/core/SoundMixer.h"
#include "support/TempFolder.h"

namespace {

void putLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A canonical 44-byte-header wave file of `samples` (8 or 16 bits).
std::vector<uint8_t> waveFile(const std::vector<int32_t>& samples, int bits) {
    std::vector<uint8_t> data;
    for (int32_t s : samples) putLittle(data, static_cast<uint32_t>(s), bits / 8);
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
    putLittle(f, 36 + static_cast<uint32_t>(data.size()), 4);
    for (char c : std::string("WAVEfmt ")) f.push_back(static_cast<uint8_t>(c));
    putLittle(f, 16, 4);
    putLittle(f, 1, 2);
    putLittle(f, 1, 2);
    putLittle(f, 8000, 4);
    putLittle(f, 8000 * bits / 8, 4);
    putLittle(f, bits / 8, 2);
    putLittle(f, static_cast<uint32_t>(bits), 2);
    for (char c : std::string("data")) f.push_back(static_cast<uint8_t>(c));
    putLittle(f, static_cast<uint32_t>(data.size()), 4);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

std::vector<int16_t> readCapture(const std::string& path) {
    std::vector<int16_t> samples;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return samples;
    std::fseek(f, 44, SEEK_SET);
    int16_t s;
    while (std::fread(&s, 2, 1, f) == 1) samples.push_back(s);
    std::fclose(f);
    return samples;
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override { useVirtualClock(1000); }
    void TearDown() override { useRealClock(); }
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        std::string path = (folder / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    TempFolder temp{"korvane-mixer"};
    const std::filesystem::path folder = temp.path();
};

TEST_F(Mixer, EightBitSamplesAreWidenedAndTheBufferZeroFilled) {
    std::string capture = (folder / "out.wav").string();
    std::string path = write("beep.wav", waveFile(std::vector<int32_t>(10, 200), 8));
    {
        HeadlessWaveOutput output(capture);
        SoundMixer mixer(&output);
        mixer.play(path.c_str());
        EXPECT_FALSE(mixer.isPlaying(path.c_str())); // all 20 bytes went out in the first chunk
        sleepMilliseconds(1000);
        output.position();
    }
    std::vector<int16_t> heard = readCapture(capture);
    ASSERT_GE(heard.size(), 1500u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(heard[static_cast<size_t>(i)], (200 - 128) * 256) << i;
    for (size_t i = 10; i < 1500; ++i) EXPECT_EQ(heard[i], 0) << i;
}

TEST_F(Mixer, APlayingSoundIsNotRestarted) {
    HeadlessWaveOutput output;
    SoundMixer mixer(&output);
    std::string path = write("long.wav", waveFile(std::vector<int32_t>(20000, 100), 16));
    mixer.play(path.c_str());
    EXPECT_EQ(output.buffersWritten, 2); // both buffers filled at once
    sleepMilliseconds(1);
    mixer.play(path.c_str());
    EXPECT_EQ(output.buffersWritten, 2);
    EXPECT_TRUE(mixer.isPlaying(path.c_str()));
}

TEST_F(Mixer, ThreeLoudSoundsMixWithoutWrapping) {
    std::string capture = (folder / "out.wav").string();
    std::string a = write("a.wav", waveFile(std::vector<int32_t>(6000, 20000), 16));
    std::string b = write("b.wav", waveFile(std::vector<int32_t>(6000, 20000), 16));
    std::string c = write("c.wav", waveFile(std::vector<int32_t>(6000, 20000), 16));
    {
        HeadlessWaveOutput output(capture);
        SoundMixer mixer(&output);
        mixer.play(a.c_str()); // fills both buffers with a alone
        mixer.play(b.c_str());
        mixer.play(c.c_str());
        sleepMilliseconds(190); // the first buffer (1500 samples) has played
        mixer.play(a.c_str());  // notices: the freed buffer takes a, b and c together
        sleepMilliseconds(2000);
        output.position();
    }
    std::vector<int16_t> heard = readCapture(capture);
    ASSERT_GE(heard.size(), 4500u);
    EXPECT_EQ(heard[0], 20000);    // a alone
    EXPECT_EQ(heard[1500], 20000); // a alone, second buffer
    // Newest first: c, then b (40000 does not fit, c + b / 2 = 30000 does), then a
    // (neither 50000 nor 40000 fits: left as it is). No sample wraps.
    EXPECT_EQ(heard[3000], 30000);
    for (int16_t s : heard) EXPECT_GE(s, 0);
}

TEST_F(Mixer, AStalledOutputIsResetAfterFiveRequests) {
    HeadlessWaveOutput output;
    SoundMixer mixer(&output);
    std::string first = write("first.wav", waveFile(std::vector<int32_t>(20000, 1), 16));
    mixer.play(first.c_str());
    ASSERT_TRUE(mixer.isPlaying(first.c_str()));
    std::string other = write("other.wav", waveFile(std::vector<int32_t>(20000, 1), 16));
    // The clock stands still, so the output's position does not move.
    for (int i = 0; i < 4; ++i) mixer.play(other.c_str());
    EXPECT_TRUE(mixer.isPlaying(first.c_str()));
    mixer.play(other.c_str()); // the fifth: reset, sounds forgotten, output reopened
    EXPECT_FALSE(mixer.isPlaying(first.c_str()));
    EXPECT_TRUE(mixer.isPlaying(other.c_str()));
    EXPECT_TRUE(mixer.outputOpen());
}

TEST_F(Mixer, NoDeviceSwitchesSoundOffForTheRun) {
    HeadlessWaveOutput output;
    output.refuseOpen = true;
    SoundMixer mixer(&output);
    std::string path = write("x.wav", waveFile({1, 2, 3}, 16));
    mixer.play(path.c_str());
    EXPECT_FALSE(mixer.enabled());
    output.refuseOpen = false;
    mixer.play(path.c_str());
    EXPECT_FALSE(mixer.outputOpen());
}

TEST_F(Mixer, AMissingOrBrokenFilePlaysSilenceAndSaysSo) {
    HeadlessWaveOutput output;
    SoundMixer mixer(&output);
    forgetReportedProblems();
    testing::internal::CaptureStderr();
    std::string missing = (folder / "missing.wav").string();
    mixer.play(missing.c_str());
    EXPECT_EQ(output.buffersWritten, 1); // silence, once
    // A header claiming far more data than the file holds, a FIFO, a header cut off.
    std::vector<uint8_t> lying = waveFile({5, 5}, 16);
    lying[40] = 0xFF;
    lying[41] = 0xFF;
    lying[42] = 0xFF;
    lying[43] = 0x7F;
    std::string path = write("lying.wav", lying);
    std::string fifo = (folder / "fifo.wav").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string stub = write("stub.wav", std::vector<uint8_t>(20, 0));
    std::vector<uint8_t> odd = waveFile({5, 5}, 16);
    odd[34] = 24;
    std::string oddPath = write("odd.wav", odd);
    for (const std::string& p : {path, fifo, stub, oddPath}) {
        sleepMilliseconds(1000);
        mixer.play(p.c_str());
        EXPECT_FALSE(mixer.isPlaying(p.c_str())) << p;
    }
    mixer.stopSound();
    mixer.play(path.c_str()); // loaded again after the reset: nothing new to say
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + missing + ": no such file\n" + "korvane: data file " + path +
                  ": cut short: its header gives 2147483647 bytes of samples, 4 are there\n" +
                  "korvane: data file " + fifo + ": not a regular file\n" + "korvane: data file " + stub +
                  ": not a wave: shorter than its 44-byte header\n" + "korvane: data file " + oddPath +
                  ": 24 bits a sample; played as 16\n");
    forgetReportedProblems();
}

// The output plays on with the clock: a sound started once is heard whole with
// no further requests, the same whether time passes in frame-sized steps or in
// one long sleep, and the capture starts when the output is made.
TEST_F(Mixer, ASoundPlaysOnWithTheClockAlone) {
    std::vector<int32_t> ramp(7000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int32_t>(i % 2000) + 1;
    std::string path = write("ramp.wav", waveFile(ramp, 16));
    for (uint32_t step : {50u, 5000u}) {
        std::string capture = (folder / ("out" + std::to_string(step) + ".wav")).string();
        {
            HeadlessWaveOutput output(capture);
            ASSERT_TRUE(output.startCapture());
            sleepMilliseconds(500);
            SoundMixer mixer(&output);
            mixer.play(path.c_str());
            for (uint32_t t = 0; t < 5000; t += step) {
                sleepMilliseconds(step);
                output.advance();
            }
            EXPECT_FALSE(mixer.isPlaying(path.c_str())) << step;
        }
        std::vector<int16_t> heard = readCapture(capture);
        ASSERT_EQ(heard.size(), 5500u * 8) << step; // the whole time, silences included
        for (size_t i = 0; i < heard.size(); ++i) {
            const int32_t expected = i >= 4000 && i < 4000 + ramp.size() ? ramp[i - 4000] : 0;
            ASSERT_EQ(heard[i], expected) << "step " << step << ", sample " << i;
        }
    }
}

} // namespace
