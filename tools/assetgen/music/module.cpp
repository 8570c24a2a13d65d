// The show's music, demo.s3m: a score of eighteen order positions turned into S3M patterns over
// synthesised instruments, with the W sync marks the scenes follow.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "assetgen.h"
#include "driver/arith.h"
#include "music/s3m_writer.h"
#include "music/synth.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Channels and instruments.

enum Channel : int {
    chKick, chSnare, chHats, chBass, chPad1, chPad2, chPad3, chMelody, chEcho, chBells, chFx, chSync,
    kChannels
};
// Pan per channel, 0 (left) .. 15 (right).
const uint8_t kPans[kChannels] = {7, 8, 10, 7, 3, 8, 12, 6, 11, 10, 4, 8};

enum Instrument : uint8_t {
    insKick = 1, insSnare, insClosedHat, insOpenHat, insCrash, insRiser, insBass, insPad, insLead, insBells
};

constexpr int kRowsPerBar = 16;
constexpr int kEchoDelay = 3;  // rows

// ---------------------------------------------------------------------------------------------
// The score. Step strings give one character per row, spaces and '|' ignored; a 16-step string
// repeats for each bar, a 64-step string covers the whole pattern.
//   kick, snare: x = hit, o = soft hit
//   hats:        x = closed, o = soft closed, O = open
//   bass:        r = the bar's root, R = an octave up, f = its fifth, - = cut
//   pad:         h = the bar's chord on the three pad channels, - = cut
//   bells:       1 3 5 8 = chord tones from the root up, - = cut
//   fx:          c = crash, r = riser (sixteen rows long, loudest at its end)
// A melody is a line of NOTE:ROWS tokens (A4:3, C#5:2, Bb4:4) and rests -:ROWS, 64 rows in all.

struct OrderScore {
    const char* chords;  // four chords, one per bar: "Am F C G"
    const char* kick;
    const char* snare;
    const char* hats;
    const char* bass;
    const char* pad;
    const char* bells;
    const char* melody;
    uint8_t melodyInstrument;
    const char* fx;
    uint8_t padVolume;
    uint8_t melodyVolume;
    uint8_t bellsVolume;
};

const char* const kNone = "";

// The placeholder arrangement: chords and a beat on every order, quiet for the title.
const OrderScore kScore[18] = {
    /* 0  */ {"Am F C G", "x...x...x...x...", kNone, "..x...x...x...x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 1  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 2  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "................................................r...............", 30, 40, 30},
    /* 3  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................................................", 30, 40, 30},
    /* 4  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................................................", 30, 40, 30},
    /* 5  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 6  */ {"F G Em Am", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................................................", 30, 40, 30},
    /* 7  */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, kNone, 30, 40, 30},
    /* 8  */ {"F G Em Am", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 9  */ {"F G Em E", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 10 */ {"Dm Am F E", "x.......x.......", kNone, "..o...o...o...o.", "r...............", "h...............", kNone, kNone, insLead, kNone, 30, 40, 30},
    /* 11 */ {"Dm Am F E", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................c...............................", 30, 40, 30},
    /* 12 */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................................................", 30, 40, 30},
    /* 13 */ {"Am F C G", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............................................................", 30, 40, 30},
    /* 14 */ {"F G Em Am", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............c...............c...............c...............", 30, 40, 30},
    /* 15 */ {"F G Am Am", "x...x...x...x...", "....x.......x...", "o.x.o.x.o.x.o.x.", "-.r.-.r.-.r.-.r.", "h...............", kNone, kNone, insLead, "c...............c...............................................", 30, 40, 30},
    /* 16 */ {"Am F C G", kNone, kNone, kNone, kNone, "h...............", "1...5...8...5...", kNone, insLead, kNone, 26, 40, 26},
    /* 17 */ {"Am F C G", kNone, kNone, kNone, kNone, "h...............", "1...5...8...5...", kNone, insLead, "................................................r...............", 26, 40, 26},
};

// The music fades out over these rows of the last scene's order, as its picture does.
constexpr int kFadeOrder = 15;
constexpr int kFadeFirstRow = 33;

// Sync marks (command W): the greetings pick their frame from W00..W03 in orders 12 and 13; the
// tunnel's palette flashes while the value is 1, so each W01 is followed by a W00 a row or two
// later, and no W01 comes from row 32 of order 15 on.
struct SyncMark {
    int order;
    int row;
    uint8_t value;
};
const SyncMark kSyncMarks[] = {
    {12, 0, 0}, {12, 16, 1}, {12, 32, 2}, {12, 48, 3},
    {13, 0, 0}, {13, 16, 1}, {13, 32, 2}, {13, 48, 3},
    {14, 0, 1}, {14, 2, 0}, {14, 16, 1}, {14, 17, 0}, {14, 32, 1}, {14, 34, 0}, {14, 48, 1}, {14, 49, 0},
    {15, 0, 1}, {15, 2, 0}, {15, 16, 1}, {15, 17, 0},
};

// ---------------------------------------------------------------------------------------------
// Reading the score.

[[noreturn]] void scoreError(int order, const std::string& what) {
    throw std::runtime_error("demo.s3m score, order " + std::to_string(order) + ": " + what);
}

// A step string expanded to 64 characters ('.' for nothing).
std::string steps(int order, const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '|') s.push_back(*p);
    if (s.empty()) return std::string(kS3mRows, '.');
    if (s.size() == kRowsPerBar) return s + s + s + s;
    if (s.size() != kS3mRows) scoreError(order, "a step string of " + std::to_string(s.size()) + " steps");
    return s;
}

int semitoneOf(char letter) {
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (letter < 'A' || letter > 'G') return -1;
    return kSemitones[letter - 'A'];
}

// Pitches count semitones from C-0: octave * 12 + semitone, as the S3M note byte splits them.
uint8_t noteByte(int order, int pitch) {
    if (pitch < 0 || pitch >= 8 * 12) scoreError(order, "a note outside octaves 0..7");
    return static_cast<uint8_t>((pitch / 12) << 4 | (pitch % 12));
}

struct Chord {
    int root;      // pitch class 0..11
    bool minor;
};

std::vector<Chord> parseChords(int order, const char* text) {
    std::vector<Chord> chords;
    for (const char* p = text; *p;) {
        if (*p == ' ') { ++p; continue; }
        int root = semitoneOf(*p++);
        if (root < 0) scoreError(order, "a chord name not starting with A..G");
        if (*p == '#') { root += 1; ++p; }
        else if (*p == 'b') { root += 11; ++p; }
        bool minor = false;
        if (*p == 'm') { minor = true; ++p; }
        if (*p != ' ' && *p != 0) scoreError(order, "an unknown chord quality");
        chords.push_back({root % 12, minor});
    }
    if (chords.size() != 4) scoreError(order, "not four chords");
    return chords;
}

// The chord's tones: degree 1, 3, 5 or 8 above a root placed at or above `lowest`.
int chordTone(const Chord& chord, char degree, int lowest) {
    int root = lowest + ((chord.root - lowest) % 12 + 12) % 12;
    switch (degree) {
    case '1': return root;
    case '3': return root + (chord.minor ? 3 : 4);
    case '5': return root + 7;
    case '8': return root + 12;
    default: return -1;
    }
}

// Pad voicing: each chord tone at its place between G3 and F#4, so the chords move smoothly.
int padTone(const Chord& chord, int voice) {
    static const char kDegrees[3] = {'1', '3', '5'};
    const int tone = chordTone(chord, kDegrees[voice], 0) % 12;
    return 4 * 12 + 7 + ((tone - 7) % 12 + 12) % 12;
}

struct MelodyNote {
    int row;
    int pitch;  // -1 for a rest
};

std::vector<MelodyNote> parseMelody(int order, const char* text) {
    std::vector<MelodyNote> notes;
    int row = 0;
    for (const char* p = text; *p;) {
        if (*p == ' ' || *p == '|') { ++p; continue; }
        int pitch = -1;
        if (*p == '-') {
            ++p;
        } else {
            pitch = semitoneOf(*p++);
            if (pitch < 0) scoreError(order, "a melody note not named A..G");
            if (*p == '#') { pitch += 1; ++p; }
            else if (*p == 'b') { pitch -= 1; ++p; }
            if (*p < '0' || *p > '7') scoreError(order, "a melody note without its octave");
            pitch += 12 * (*p++ - '0');
        }
        if (*p++ != ':') scoreError(order, "a melody token without :ROWS");
        int length = 0;
        while (*p >= '0' && *p <= '9') length = length * 10 + (*p++ - '0');
        if (length <= 0) scoreError(order, "a melody token of no length");
        notes.push_back({row, pitch});
        row += length;
    }
    if (!notes.empty() && row != kS3mRows) scoreError(order, "a melody of " + std::to_string(row) + " rows");
    return notes;
}

uint8_t scaled(uint8_t volume, double factor) {
    return static_cast<uint8_t>(truncToInt32(std::floor(volume * factor + 0.5)));
}

void put(S3mPattern& p, int row, int channel, int order, int pitch, uint8_t instrument, uint8_t volume) {
    S3mCell& c = p.at(row, channel);
    c.note = noteByte(order, pitch);
    c.instrument = instrument;
    c.volume = volume;
}

void cut(S3mPattern& p, int row, int channel) {
    p.at(row, channel).note = kNoteCut;
    p.at(row, channel).instrument = 0;
}

constexpr int kC4 = 4 * 12;

S3mPattern buildPattern(int order, const OrderScore& score, const std::vector<S3mSample>& samples) {
    S3mPattern p = makePattern(kChannels);
    const std::vector<Chord> chords = parseChords(order, score.chords);
    const auto defaultVolume = [&](uint8_t instrument) { return samples[instrument - 1u].volume; };

    const std::string kick = steps(order, score.kick), snare = steps(order, score.snare),
                      hats = steps(order, score.hats), bass = steps(order, score.bass),
                      pad = steps(order, score.pad), bells = steps(order, score.bells), fx = steps(order, score.fx);
    for (int row = 0; row < kS3mRows; ++row) {
        const Chord& chord = chords[static_cast<size_t>(row / kRowsPerBar)];
        const size_t r = static_cast<size_t>(row);
        if (kick[r] == 'x' || kick[r] == 'o')
            put(p, row, chKick, order, kC4, insKick, scaled(defaultVolume(insKick), kick[r] == 'o' ? 0.6 : 1.0));
        if (snare[r] == 'x' || snare[r] == 'o')
            put(p, row, chSnare, order, kC4, insSnare, scaled(defaultVolume(insSnare), snare[r] == 'o' ? 0.55 : 1.0));
        if (hats[r] == 'x' || hats[r] == 'o')
            put(p, row, chHats, order, kC4, insClosedHat, scaled(defaultVolume(insClosedHat), hats[r] == 'o' ? 0.6 : 1.0));
        if (hats[r] == 'O') put(p, row, chHats, order, kC4, insOpenHat, defaultVolume(insOpenHat));
        const int bassRoot = chordTone(chord, '1', 3 * 12 + 4);  // E-3 .. D#4 ... played two octaves down
        if (bass[r] == 'r') put(p, row, chBass, order, bassRoot - 12, insBass, defaultVolume(insBass));
        if (bass[r] == 'R') put(p, row, chBass, order, bassRoot, insBass, defaultVolume(insBass));
        if (bass[r] == 'f') put(p, row, chBass, order, bassRoot - 5, insBass, defaultVolume(insBass));
        if (bass[r] == '-') cut(p, row, chBass);
        for (int voice = 0; voice < 3; ++voice) {
            if (pad[r] == 'h') put(p, row, chPad1 + voice, order, padTone(chord, voice), insPad, score.padVolume);
            if (pad[r] == '-') cut(p, row, chPad1 + voice);
        }
        const int bellsTone = chordTone(chord, bells[r], kC4 + 4);
        if (bellsTone >= 0) put(p, row, chBells, order, bellsTone, insBells, score.bellsVolume);
        if (bells[r] == '-') cut(p, row, chBells);
        if (fx[r] == 'c') put(p, row, chFx, order, kC4, insCrash, defaultVolume(insCrash));
        if (fx[r] == 'r') put(p, row, chFx, order, kC4, insRiser, defaultVolume(insRiser));
    }
    for (const MelodyNote& n : parseMelody(order, score.melody)) {
        const uint8_t echoVolume = scaled(score.melodyVolume, 0.4);
        if (n.pitch < 0) {
            cut(p, n.row, chMelody);
            if (n.row + kEchoDelay < kS3mRows) cut(p, n.row + kEchoDelay, chEcho);
        } else {
            put(p, n.row, chMelody, order, n.pitch, score.melodyInstrument, score.melodyVolume);
            if (n.row + kEchoDelay < kS3mRows)
                put(p, n.row + kEchoDelay, chEcho, order, n.pitch, score.melodyInstrument, echoVolume);
        }
    }
    return p;
}

// Scales every channel's volume down to silence over the fade rows, following each channel's
// volume through the song in play order so held notes fade from where they stand.
void fadeOut(std::vector<S3mPattern>& patterns, const std::vector<S3mSample>& samples) {
    std::vector<uint8_t> level(kChannels, 0);
    for (int order = 0; order <= kFadeOrder; ++order) {
        S3mPattern& p = patterns[static_cast<size_t>(order)];
        for (int row = 0; row < kS3mRows; ++row) {
            const bool fading = order == kFadeOrder && row >= kFadeFirstRow;
            const double factor = static_cast<double>(kS3mRows - 1 - row) / (kS3mRows - 1 - kFadeFirstRow);
            for (int ch = 0; ch < kChannels; ++ch) {
                if (ch == chSync) continue;
                S3mCell& c = p.at(row, ch);
                if (c.volume != kNoVolume) level[static_cast<size_t>(ch)] = c.volume;
                else if (c.instrument != 0) level[static_cast<size_t>(ch)] = samples[c.instrument - 1u].volume;
                if (fading) c.volume = scaled(level[static_cast<size_t>(ch)], factor);
            }
        }
    }
}

}  // namespace

void writeMusic(const std::string& dir) {
    S3mSong song;
    song.title = "seventy";
    song.globalVolume = 64;
    song.speed = 6;
    song.tempo = 125;
    song.masterVolume = 48;
    song.pans.assign(kPans, kPans + kChannels);
    // In the order of the Instrument numbers.
    song.samples = {makeKick(), makeSnare(), makeClosedHat(), makeOpenHat(), makeCrash(),
                    makeRiser(kRowsPerBar * 0.12), makeBass(), makePad(), makeLead(), makeBells()};

    for (int order = 0; order < 18; ++order)
        song.patterns.push_back(buildPattern(order, kScore[order], song.samples));
    fadeOut(song.patterns, song.samples);
    for (const SyncMark& m : kSyncMarks) {
        S3mCell& c = song.patterns[static_cast<size_t>(m.order)].at(m.row, chSync);
        c.command = kCmdSync;
        c.info = m.value;
    }
    for (int order = 0; order < 18; ++order) song.orders.push_back(static_cast<uint8_t>(order));
    song.orders.push_back(kOrderEnd);

    const std::vector<uint8_t> bytes = buildS3m(song);
    const std::string path = dir + "/demo.s3m";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error(path + ": cannot be created");
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (std::fclose(f) != 0 || written != bytes.size()) throw std::runtime_error(path + ": write failed");
}
