// SPDX-License-Identifier: GPL-3.0-or-later
// The window and how the machine's screen appears in it: converted through
// the palette in force and scaled into the picture rectangle as the picture
// options ask (by default enlarged by a whole factor with nearest neighbour,
// then scaled linearly into a 4:3 rectangle between black bars).
//
// Two ways to draw: by default in software into the window's own surface,
// redrawing only what changed (cheap on any machine, GPU or not); where the
// system offers no such surface, through an SDL renderer with an
// intermediate texture. Either way what changed is what the game marked as
// it wrote, and only what changed is converted.
#pragma once

#include "host/host.h"
#include "host/realtime/picture_layout.h"
#include "host/pictures/picture_scaler.h"
#include "host/pictures/screen_picture.h"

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
    // The window's inside stands at x, y.
    static std::unique_ptr<SdlVideo> open(const char* title, bool fullscreen, int x, int y, int width, int height,
                                          const PictureOptions& picture, std::string& error);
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
    using Change = ScreenPicture::Change;

    SdlVideo() = default;
    // A colour of the palette as the window stores it: 0x00RRGGBB.
    static uint32_t rgbFrom6Bit(const uint8_t* rgb);
    bool openRenderer(std::string& error);
    bool surfaceUsable();
    bool createTextures();
    void destroyTextures();
    void show(bool always);
    // Takes what the game changed since the last look (the marks of the
    // writes), and brings current_ up to date.
    Change updatePicture();
    void presentOnSurface();
    void presentWithRenderer(bool changed);
    void prepareScaledTexture(const PictureRect& rect);
    void outputSize(int& width, int& height);
    PictureRect pictureRect(int outputWidth, int outputHeight) const;

    SDL_Window* window_ = nullptr;
    PictureOptions options_;
    bool stale_ = true;
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;

    // The machine's screen with its colours: what the window surface is
    // scaled from.
    ScreenPicture screen_{rgbFrom6Bit};
    int sourceWidth_ = kScreenWidth;
    int sourceHeight_ = kScreenHeight;
    // For a renderer only: the same converted to 0x00RRGGBB.
    std::vector<uint32_t> current_;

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
};

}  // namespace host
