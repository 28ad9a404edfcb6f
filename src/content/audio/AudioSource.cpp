/*
 * Plays one clip on an optional device voice and keeps a clock of its own beside it. Play opens
 * the voice, while Pause, UnPause and Stop reach the device only when a voice is held. Advance
 * moves both the clock and a running fade, so the owner has to call it with the time passed. A
 * voice_ below 0 means no voice, and the clock runs all the same.
 */
#include "content/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace Quillmere::Helpers {

void AudioSource::Play() {
    // A replay gives up the old voice first; without a clip the player simply ends up stopped.
    Stop();
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    position_ = 0;
    if (device_) voice_ = device_->Play(*clip, loop, std::clamp(volume_, 0.0f, 1.0f));
}

void AudioSource::Stop() {
    if (voice_ >= 0 && device_) device_->Stop(voice_);
    voice_ = -1;
    playing_ = false;
    paused_ = false;
    position_ = 0;
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (voice_ >= 0 && device_) device_->Pause(voice_);
}

void AudioSource::UnPause() {
    if (!playing_ || !paused_) return;
    paused_ = false;
    if (voice_ >= 0 && device_) device_->Resume(voice_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::max(0.0f, volume);
    fadeLeft_ = 0;
    ApplyVolume();
}

void AudioSource::FadeTo(float target, double seconds) {
    if (seconds <= 0) {
        SetVolume(target);
        return;
    }
    fadeTarget_ = std::max(0.0f, target);
    fadeLeft_ = seconds;
}

void AudioSource::ApplyVolume() {
    // volume_ may stay above 1 and only the device gets the clamped value, so a fade from 1.1 is
    // not heard until it drops below 1.
    if (voice_ >= 0 && device_) device_->SetVolume(voice_, std::clamp(volume_, 0.0f, 1.0f));
}

void AudioSource::Advance(double deltaTime, double unscaledDeltaTime) {
    if (fadeLeft_ > 0 && deltaTime > 0) {
        const double step = std::min(deltaTime, fadeLeft_);
        // Dividing by the time left keeps the fade linear: from 1 to 0 over 2 s in steps of 0.5 s,
        // the first step gives 1 - 1 * 0.5 / 2 = 0.75 and the second 0.75 - 0.75 * 0.5 / 1.5 =
        // 0.5.
        volume_ += float((fadeTarget_ - volume_) * (step / fadeLeft_));
        fadeLeft_ -= step;
        if (fadeLeft_ <= 1e-9) {
            fadeLeft_ = 0;
            volume_ = fadeTarget_;
        }
        ApplyVolume();
    }
    if (!playing_ || paused_ || !clip) return;
    position_ += unscaledDeltaTime;
    if (clip->length <= 0) {
        if (!loop) Stop();
        return;
    }
    if (loop) {
        position_ = std::fmod(position_, clip->length);
    } else if (position_ >= clip->length - 1e-9) {
        Stop();
    }
}

}  // namespace Quillmere::Helpers
