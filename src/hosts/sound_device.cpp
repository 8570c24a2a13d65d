// The host's sound output through SDL: 16-bit stereo devices whose thread asks for the samples.
#include <SDL.h>

#include "hosts/quiet_stderr.h"
#include "machine/host.h"

// Wraps SDL's audio calls: the subsystem must be started before devices are listed or opened, an
// opened device stays silent until it is played, and devices are closed before the subsystem
// stops.
bool startSoundOutput() {
    QuietStandardError quiet;  // ALSA's lines about a missing card
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
void stopSoundOutput() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::vector<std::string> soundDeviceNames() {
    std::vector<std::string> names;
    QuietStandardError quiet;
    const int count = SDL_GetNumAudioDevices(0);
    // A negative count, SDL's answer when it has no explicit list, skips the loop and gives an
    // empty result.
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.push_back(name);
    return names;
}

uint32_t openSoundDevice(const std::string& name, int32_t rate, uint16_t bufferFrames, SoundFill fill, void* user,
                         int32_t& gotFrames) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = bufferFrames;
    want.callback = fill;
    want.userdata = user;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = 0;
    {
        QuietStandardError quiet;  // ALSA's lines about a missing card
        // An empty name asks for the default device; the last 0 allows no format changes, so SDL
        // converts and fill can count on 16-bit stereo at rate.
        device = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    }
    gotFrames = device ? have.samples : 0;
    return device;
}

void playSoundDevice(uint32_t device) { SDL_PauseAudioDevice(device, 0); }
void closeSoundDevice(uint32_t device) { SDL_CloseAudioDevice(device); }
const char* soundDeviceError() { return SDL_GetError(); }
