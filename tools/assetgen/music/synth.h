// The module's instruments synthesised by code: drums, bass, pad, lead, bells and effects.
#pragma once
#include "music/s3m_writer.h"

// Pitched instruments hold one period in 64 samples; played at this rate that period is the
// note C-4 (261.63 Hz), so an S3M note names its pitch directly.
constexpr uint32_t kPitchedRate = 16744;
// Unpitched instruments (drums, effects) are made at this rate and played at C-4.
constexpr uint32_t kDrumRate = 22050;

S3mSample makeKick();
S3mSample makeSnare();
S3mSample makeClosedHat();
S3mSample makeOpenHat();
S3mSample makeCrash();
// A noise sweep rising for `seconds`, loudest at its end.
S3mSample makeRiser(double seconds);
S3mSample makeBass();  // looped
S3mSample makePad();   // looped, three detuned voices
S3mSample makeLead();  // looped
S3mSample makeBells();
