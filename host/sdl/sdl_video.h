// The window and how the machine's screen appears in it: converted through
// the palette in force, enlarged by a whole factor with nearest neighbour,
// then scaled smoothly into a 4:3 rectangle between black bars.
#pragma once

#include "host/host.h"
#include "host/sdl/picture_layout.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class SdlVideo {
public:
    // Null and error set when no window can be opened.
    static std::unique_ptr<SdlVideo> open(const char* title, bool fullscreen, std::string& error);
    ~SdlVideo();

    // Shows the machine's screen as it is now.
    void present();
    // Shows it only when it or the window has changed since last shown.
    void presentIfStale();

    void toggleFullscreen();
    // The window was resized, uncovered or lost its textures.
    void windowChanged();
    void texturesLost();
    // The pointer moved to (x, y) in window coordinates: hides it over the
    // picture and returns the mouse driver's horizontal position.
    int16_t pointerMoved(int x, int y);

private:
    SdlVideo() = default;
    bool createTextures();
    void destroyTextures();
    // Copies the machine's screen into the source texture when it differs
    // from what was last copied; true when it did.
    bool uploadPicture();
    bool pictureChanged() const;
    void takeSnapshot();
    void prepareScaledTexture(const PictureRect& rect);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* graphicsSource_ = nullptr;  // 320x200
    SDL_Texture* textSource_ = nullptr;      // 640x400
    SDL_Texture* scaled_ = nullptr;          // whole-factor enlargement of the source in use
    SDL_Texture* scaledFrom_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    bool scaledValid_ = false;
    bool targetsSupported_ = false;
    int maxTextureSize_ = 4096;
    bool stale_ = true;
    bool cursorShown_ = true;

    // What the source texture holds, to see whether the screen changed.
    bool haveSnapshot_ = false;
    VideoMode shownMode_ = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> shownPixels_{};
    std::array<uint8_t, kTextBytes> shownText_{};
    std::array<uint8_t, 768> shownDac_{};

    std::vector<uint32_t> converted_;
    std::vector<uint8_t> textPixels_;
};

}  // namespace host
