// The show's music, demo.s3m: a score of eighteen order positions turned into S3M patterns over
// synthesised instruments, with the W sync marks the scenes follow.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "assetgen.h"
#include "base/arith.h"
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
constexpr int kVibratoDelay = 3;  // rows into a long note
constexpr uint8_t kCmdVibrato = 8;  // H
constexpr uint8_t kVibrato = 0x42;  // speed 4, depth 2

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
    const char* chords = "";  // four chords, one per bar: "Am F C G"
    const char* kick = "";
    const char* snare = "";
    const char* hats = "";
    const char* bass = "";
    const char* pad = "";
    const char* bells = "";
    const char* melody = "";
    uint8_t melodyInstrument = insLead;
    const char* fx = "";
    uint8_t bassVolume = 38;
    uint8_t padVolume = 28;
    uint8_t melodyVolume = 44;
    uint8_t bellsVolume = 26;
};

// Rhythms, one bar long unless they name the whole pattern.
const char* const kFour = "x...x...x...x...";
const char* const kBackbeat = "....x.......x...";
const char* const kHatsLight = "..o...o...o...o.";
const char* const kHatsDrive = "o.O.o.O.o.O.o.O.";
const char* const kBassOffbeat = "-.r.-.r.-.r.-.r.";
const char* const kBassDrive = "r.R.r.R.r.R.r.R.";
const char* const kBassPulse = "r.r.r.r.r.r.r.rf";
const char* const kBassHold = "r...............";
const char* const kPadBars = "h...............";
const char* const kArpSlow = "1...5...8...5...";
const char* const kArpUp = "1358135813581358";
const char* const kArpEighths = "1.5.8.5.3.5.8.5.";
const char* const kCrashAt0 = "c...............|................|................|................";
const char* const kCrashAt0And32 = "c...............|................|c...............|................";
const char* const kCrashEveryBar = "c...............|c...............|c...............|c...............";
const char* const kRiserInBar4 = "................|................|................|r...............";
// A short fill at the end of a section, and a snare roll through the last bar for the builds.
const char* const kSnareFill = "....x.......x...|....x.......x...|....x.......x...|....x...o.x.xxox";
const char* const kSnareBuild = "....x.......x...|....x.......x...|....x.......x...|o.o.o.o.oooxxxxx";

// Melodies, key of A minor. Theme A carries the credits and the greetings; B answers it.
const char* const kTitleTheme = "A4:8 C5:4 E5:4 | F5:8 E5:4 C5:4 | G4:8 C5:4 E5:4 | D5:12 -:4";
const char* const kThemeA = "A4:3 C5:3 E5:2 A5:4 G5:2 E5:2 | F5:3 E5:3 C5:2 A4:6 C5:2 |"
                            "G4:3 C5:3 E5:2 G5:4 F5:2 E5:2 | D5:3 B4:3 G4:2 D5:6 -:2";
const char* const kThemeAUp = "A4:3 C5:3 E5:2 A5:4 G5:2 E5:2 | F5:3 E5:3 C5:2 A4:6 C5:2 |"
                              "G4:3 C5:3 E5:2 G5:4 F5:2 E5:2 | D5:3 E5:3 G5:2 B5:4 A5:2 G5:2";
const char* const kThemeB = "C6:6 B5:2 A5:4 E5:4 | F5:6 G5:2 A5:4 C6:4 | G5:6 E5:2 C5:4 E5:4 | D5:8 B4:4 D5:2 E5:2";

// The score, by order position (the scenes follow the positions; see the sync marks below).
const OrderScore kScore[18] = {
    {// 0: picture cube; the beat starts, accents where the pictures change
     .chords = "Am F C G", .kick = kFour, .hats = kHatsLight, .bass = kBassOffbeat, .pad = kPadBars,
     .fx = kCrashAt0And32, .padVolume = 24},
    {// 1: picture cube; the backbeat and the arpeggio join
     .chords = "Am F C G", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassOffbeat,
     .pad = kPadBars, .bells = kArpUp, .fx = kCrashAt0And32, .padVolume = 24, .bellsVolume = 20},
    {// 2: bouncing object; a snare build, then rows 60..63 drop to the riser alone
     .chords = "Am F C G",
     .kick = "x...x...x...x...|x...x...x...x...|x...x...x...x...|x...x...x.......",
     .snare = "....x.......x...|....x.......x...|....x.......x...|o.o.o.o.oxoxx...",
     .hats = "o.O.o.O.o.O.o.O.|o.O.o.O.o.O.o.O.|o.O.o.O.o.O.o.O.|o.O.o.O.o.O.....",
     .bass = "-.r.-.r.-.r.-.r.|-.r.-.r.-.r.-.r.|-.r.-.r.-.r.-.r.|-.r.-.r.-.r.-...",
     .pad = "h...............|h...............|h...............|h...........-...",
     .bells = "1358135813581358|1358135813581358|1358135813581358|135813581358-...",
     .melody = "-:48 | D5:4 G5:4 B5:4 -:4", .fx = kRiserInBar4, .padVolume = 26, .bellsVolume = 22},
    {// 3: floor and ceiling, credits; the main theme
     .chords = "Am F C G", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .melody = kThemeA, .fx = kCrashAt0},
    {// 4: credits; the theme again, climbing at its end
     .chords = "Am F C G", .kick = kFour, .snare = kSnareFill, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpEighths, .melody = kThemeAUp, .fx = kCrashAt0, .bellsVolume = 18},
    {// 5: credits, changing again at row 32; the answer
     .chords = "Am F C G", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpEighths, .melody = kThemeB, .fx = kCrashAt0And32, .bellsVolume = 18},
    {// 6: the still picture on a held F chord (rows 0..15), then the tube as the beat returns
     .chords = "F G Em Am",
     .kick = "x...............|x...x...x...x...|x...x...x...x...|x...x...x...x...",
     .snare = "................|....x.......x...|....x.......x...|....x.......x...",
     .hats = "................|o.O.o.O.o.O.o.O.|o.O.o.O.o.O.o.O.|o.O.o.O.o.O.o.O.",
     .bass = "r...............|r.R.r.R.r.R.r.R.|r.R.r.R.r.R.r.R.|r.R.r.R.r.R.r.R.", .pad = kPadBars,
     .melody = "A5:14 -:2 | D5:4 G5:4 B5:8 | B5:4 G5:4 E5:6 D5:2 | C5:4 E5:4 A5:8", .fx = kCrashAt0,
     .padVolume = 34},
    {// 7: elliptic tube; a call-and-answer line over the arpeggio
     .chords = "Am F C G", .kick = kFour, .snare = kSnareFill, .hats = kHatsDrive, .bass = kBassOffbeat,
     .pad = kPadBars, .bells = kArpUp,
     .melody = "E5:2 -:2 E5:2 A5:2 -:2 G5:2 E5:4 | F5:2 -:2 F5:2 A5:2 -:2 G5:2 F5:4 |"
               "E5:2 -:2 E5:2 G5:2 -:2 F5:2 E5:4 | D5:2 -:2 D5:2 G5:2 -:2 B5:2 D6:4",
     .bellsVolume = 20},
    {// 8: fettu; the view jumps at rows 0 and 32
     .chords = "F G Em Am", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassPulse,
     .pad = kPadBars, .bells = kArpEighths,
     .melody = "A5:4 G5:4 F5:4 E5:4 | D5:4 E5:4 G5:8 | B5:4 A5:4 G5:4 E5:4 | A5:12 -:4",
     .fx = kCrashAt0And32, .bellsVolume = 20},
    {// 9: fettu; jumps at rows 0 and 32, turning to E for the calm part
     .chords = "F G Em E", .kick = kFour, .snare = kSnareFill, .hats = kHatsDrive, .bass = kBassPulse,
     .pad = kPadBars, .bells = kArpEighths,
     .melody = "A5:2 C6:2 A5:2 G5:2 F5:4 E5:4 | D5:2 G5:2 B5:2 D6:2 B5:4 G5:4 |"
               "E6:4 D6:4 B5:4 G5:4 | B5:4 G#5:4 E5:8",
     .fx = kCrashAt0And32, .bellsVolume = 20},
    {// 10: scena, calmer: half-time kick, long bass notes, a soft line
     .chords = "Dm Am F E", .kick = "x.......o.......", .hats = kHatsLight, .bass = kBassHold,
     .pad = kPadBars, .bells = kArpSlow, .melody = "F5:8 E5:4 D5:4 | C5:8 E5:8 | A5:8 G5:4 F5:4 | G#5:8 B5:8",
     .bassVolume = 28, .padVolume = 30, .melodyVolume = 32, .bellsVolume = 24},
    {// 11: scena; accents at rows 0 and 32, building back up
     .chords = "Dm Am F E", .kick = kFour, .snare = kSnareBuild, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpEighths,
     .melody = "D5:2 F5:2 A5:4 D6:4 C6:2 A5:2 | C6:4 B5:2 A5:2 E5:8 |"
               "F5:2 A5:2 C6:4 F6:4 E6:2 C6:2 | B5:4 G#5:4 E5:4 B4:2 -:2",
     .fx = "c...............|................|c...............|r...............", .bellsVolume = 18},
    {// 12: stella with greetings; the main theme returns
     .chords = "Am F C G", .kick = kFour, .snare = kSnareFill, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpUp, .melody = kThemeAUp, .fx = kCrashAt0And32, .bellsVolume = 18},
    {// 13: greetings; the answer, rising into the tunnel
     .chords = "Am F C G", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpUp, .melody = kThemeB,
     .fx = "c...............|................|c...............|r...............", .bellsVolume = 18},
    {// 14: tunnel; the climax, a crash on every bar where the palette flashes
     .chords = "F G Em Am", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpUp,
     .melody = "C6:4 A5:4 F5:4 A5:4 | B5:4 G5:4 D5:4 G5:4 | B5:4 G5:4 E5:4 G5:4 | A5:8 C6:4 E6:4",
     .fx = kCrashEveryBar, .padVolume = 30, .melodyVolume = 46, .bellsVolume = 20},
    {// 15: tunnel; two last flashes, then everything fades out from row 33
     .chords = "F G Am Am", .kick = kFour, .snare = kBackbeat, .hats = kHatsDrive, .bass = kBassDrive,
     .pad = kPadBars, .bells = kArpUp, .melody = "F6:4 E6:4 C6:4 A5:4 | D6:4 C6:4 B5:8 | C6:8 B5:4 E5:4 | A5:16",
     .fx = "c...............|c...............|................|................", .padVolume = 30,
     .melodyVolume = 46, .bellsVolume = 20},
    {// 16: title picture; the quiet opening, pads and slow bells
     .chords = "Am F C G", .pad = kPadBars, .bells = kArpSlow, .padVolume = 24, .bellsVolume = 24},
    {// 17: title picture; the theme's first hint on the bells, a riser into the beat
     .chords = "Am F C G", .hats = "................|................|................|o...o...o.o.oooo",
     .bass = "................|................|r...............|r...............", .pad = kPadBars, .melody = kTitleTheme, .melodyInstrument = insBells, .fx = kRiserInBar4,
     .bassVolume = 24, .padVolume = 24, .melodyVolume = 30},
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

// A step string expanded to 64 characters ('.' for nothing); `allowed` lists its track's symbols.
std::string steps(int order, const char* track, const char* text, const std::string& allowed) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '|') continue;
        if (*p != '.' && allowed.find(*p) == std::string::npos)
            scoreError(order, std::string("the ") + track + " track has an unknown step '" + *p + "'");
        s.push_back(*p);
    }
    if (s.empty()) return std::string(kS3mRows, '.');
    if (s.size() == kRowsPerBar) return s + s + s + s;
    if (s.size() != kS3mRows)
        scoreError(order, std::string("the ") + track + " track has " + std::to_string(s.size()) + " steps");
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
    int rows;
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
        notes.push_back({row, length, pitch});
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

    const std::string kick = steps(order, "kick", score.kick, "xo");
    const std::string snare = steps(order, "snare", score.snare, "xo");
    const std::string hats = steps(order, "hats", score.hats, "xoO");
    const std::string bass = steps(order, "bass", score.bass, "rRf-");
    const std::string pad = steps(order, "pad", score.pad, "h-");
    const std::string bells = steps(order, "bells", score.bells, "1358-");
    const std::string fx = steps(order, "fx", score.fx, "cr");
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
        const int bassRoot = chordTone(chord, '1', 3 * 12 + 4);  // E-3 .. D#4; 'r' plays it an octave down
        if (bass[r] == 'r') put(p, row, chBass, order, bassRoot - 12, insBass, score.bassVolume);
        if (bass[r] == 'R') put(p, row, chBass, order, bassRoot, insBass, score.bassVolume);
        if (bass[r] == 'f') put(p, row, chBass, order, bassRoot - 5, insBass, score.bassVolume);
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
            // Long lead notes get a gentle vibrato once they have sounded for a few rows.
            if (score.melodyInstrument == insLead)
                for (int r = n.row + kVibratoDelay; r < n.row + n.rows && n.rows >= 6; ++r) {
                    p.at(r, chMelody).command = kCmdVibrato;
                    p.at(r, chMelody).info = kVibrato;
                }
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
