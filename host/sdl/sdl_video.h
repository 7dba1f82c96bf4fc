// The window and how the machine's screen appears in it: converted through
// the palette in force, enlarged by a whole factor with nearest neighbour,
// then scaled linearly into a 4:3 rectangle between black bars.
//
// Two ways to draw: by default in software into the window's own surface,
// redrawing only what changed (cheap on any machine, GPU or not); where the
// system offers no such surface, through an SDL renderer with an
// intermediate texture.
#pragma once

#include "host/host.h"
#include "host/picture_layout.h"
#include "host/sdl/picture_scaler.h"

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
    static std::unique_ptr<SdlVideo> open(const char* title, bool fullscreen, int width, int height,
                                          std::string& error);
    ~SdlVideo();

    // Shows the machine's screen as it is now.
    void present();
    // Shows it only when it or the window has changed since last shown.
    void presentIfStale();

    void toggleFullscreen();
    // The window was resized or uncovered, or its textures were reset.
    void windowChanged();
    void texturesLost();
    // The width of the picture in window points (the mouse's unit).
    int pictureWidthInPoints();
    SDL_Window* window() const { return window_; }

private:
    SdlVideo() = default;
    bool openRenderer(std::string& error);
    bool surfaceUsable();
    bool createTextures();
    void destroyTextures();
    // Converts the machine's screen into current_ when it differs from what
    // was converted last; true when it did.
    bool convertPicture();
    bool pictureChanged() const;
    void takeSnapshot();
    void presentOnSurface(bool changed);
    void presentWithRenderer(bool changed);
    void prepareScaledTexture(const PictureRect& rect);
    void outputSize(int& width, int& height);

    SDL_Window* window_ = nullptr;
    bool stale_ = true;
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;

    // The picture in 0x00RRGGBB, as converted now and as last shown.
    int sourceWidth_ = kScreenWidth;
    int sourceHeight_ = kScreenHeight;
    std::vector<uint32_t> current_;
    std::vector<uint32_t> shown_;
    std::vector<uint8_t> textPixels_;

    // Drawing into the window surface.
    bool useSurface_ = false;
    bool surfaceFull_ = true;  // next present redraws everything
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    int axisSourceWidth_ = 0;
    int axisSourceHeight_ = 0;
    PictureRect axisRect_{};
    ScaleAxis xAxis_;
    ScaleAxis yAxis_;
    std::vector<SDL_Rect> updateRects_;

    // Drawing through a renderer.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;
    int sourceTextureWidth_ = 0;
    SDL_Texture* scaled_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    bool scaledValid_ = false;
    bool targetsSupported_ = false;
    int maxTextureSize_ = 4096;

    // The machine state current_ was converted from.
    bool haveSnapshot_ = false;
    VideoMode shownMode_ = VideoMode::Text80x25;
    std::array<uint8_t, kScreenBytes> shownPixels_{};
    std::array<uint8_t, kTextBytes> shownText_{};
    std::array<uint8_t, 768> shownDac_{};
};

}  // namespace host
