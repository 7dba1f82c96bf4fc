#include "host/sdl/sdl_video.h"

#include "host/host.h"
#include "host/machine.h"
#include "host/sdl/input_map.h"
#include "host/text_render.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kSurfaceTextureLimit = 1 << 15;

uint32_t rgbFrom6Bit(const uint8_t* rgb) {
    auto widen = [](uint8_t v) { return uint32_t{widenDacValue(v & 0x3F)}; };
    return widen(rgb[0]) << 16 | widen(rgb[1]) << 8 | widen(rgb[2]);
}

// Converts the pixels of a 320x200 screen through colours; with previous
// (the screen as converted last, through the same colours) only the runs of
// eight that differ from it.
void convertScreen(const std::array<uint8_t, kScreenBytes>& pixels, const std::array<uint8_t, kScreenBytes>* previous,
                   const uint32_t* colours, uint8_t mask, uint32_t* out) {
    constexpr int kRun = 8;
    static_assert(kScreenBytes % kRun == 0);
    for (int i = 0; i < kScreenBytes; i += kRun) {
        if (previous != nullptr && std::memcmp(pixels.data() + i, previous->data() + i, kRun) == 0) continue;
        for (int k = i; k < i + kRun; ++k) out[k] = colours[pixels[k] & mask];
    }
}

}  // namespace

std::unique_ptr<SdlVideo> SdlVideo::open(const char* title, bool fullscreen, int width, int height,
                                         std::string& error) {
    std::unique_ptr<SdlVideo> video(new SdlVideo);
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    video->window_ =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (video->window_ == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(video->window_, 320, 240);
    video->windowedWidth_ = width;
    video->windowedHeight_ = height;
    const size_t largest = static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight;
    video->current_.assign(largest, 0);
    video->shown_.assign(largest, 0);
    video->textPixels_.resize(largest);
    // The window's own surface, not one emulated with a texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    video->useSurface_ = video->surfaceUsable();
    if (!video->useSurface_ && !video->openRenderer(error)) return nullptr;
    return video;
}

SdlVideo::~SdlVideo() {
    destroyTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlVideo::surfaceUsable() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
}

bool SdlVideo::openRenderer(std::string& error) {
    // Presenting must never wait for the display's refresh: the game keeps
    // its own pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        int largest = std::min(info.max_texture_width, info.max_texture_height);
        if (largest > 0) maxTextureSize_ = largest;
    }
    if (!createTextures()) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

bool SdlVideo::createTextures() {
    destroyTextures();
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, sourceWidth_,
                                sourceHeight_);
    if (source_ == nullptr) return false;
    sourceTextureWidth_ = sourceWidth_;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    SDL_UpdateTexture(source_, nullptr, current_.data(), sourceWidth_ * static_cast<int>(sizeof(uint32_t)));
    return true;
}

void SdlVideo::destroyTextures() {
    for (SDL_Texture** texture : {&source_, &scaled_}) {
        if (*texture != nullptr) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    scaledWidth_ = scaledHeight_ = 0;
    scaledValid_ = false;
}

void SdlVideo::windowChanged() {
    stale_ = true;
    surfaceFull_ = true;
    scaledValid_ = false;
}

void SdlVideo::texturesLost() {
    if (renderer_ != nullptr) createTextures();
    windowChanged();
}

void SdlVideo::toggleFullscreen() {
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!fullscreen) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Where no window manager answers the request, nothing would bring the
    // window's own size back.
    if (fullscreen && windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    windowChanged();
}

bool SdlVideo::pictureChanged() const {
    const Machine& m = machine();
    if (!haveSnapshot_ || m.mode != shownMode_) return true;
    switch (m.mode) {
    case VideoMode::Vga256:
        return m.vga != shownPixels_ || m.dac != shownDac_;
    case VideoMode::Ega16:
        return m.ega != shownPixels_;
    case VideoMode::Text80x25:
        return m.text != shownText_;
    }
    return true;
}

void SdlVideo::takeSnapshot() {
    const Machine& m = machine();
    shownMode_ = m.mode;
    switch (m.mode) {
    case VideoMode::Vga256:
        shownPixels_ = m.vga;
        shownDac_ = m.dac;
        break;
    case VideoMode::Ega16:
        shownPixels_ = m.ega;
        break;
    case VideoMode::Text80x25:
        shownText_ = m.text;
        break;
    }
    haveSnapshot_ = true;
}

bool SdlVideo::convertPicture() {
    if (!pictureChanged()) return false;
    const Machine& m = machine();
    uint32_t colours[256];
    switch (m.mode) {
    case VideoMode::Vga256: {
        for (int i = 0; i < 256; ++i) colours[i] = rgbFrom6Bit(m.dac.data() + i * 3);
        const bool samePalette = haveSnapshot_ && shownMode_ == m.mode && shownDac_ == m.dac;
        convertScreen(m.vga, samePalette ? &shownPixels_ : nullptr, colours, 0xFF, current_.data());
        sourceWidth_ = kScreenWidth;
        sourceHeight_ = kScreenHeight;
        break;
    }
    case VideoMode::Ega16: {
        for (int i = 0; i < 16; ++i) colours[i] = rgbFrom6Bit(egaPalette() + i * 3);
        const bool sameMode = haveSnapshot_ && shownMode_ == m.mode;
        convertScreen(m.ega, sameMode ? &shownPixels_ : nullptr, colours, 0x0F, current_.data());
        sourceWidth_ = kScreenWidth;
        sourceHeight_ = kScreenHeight;
        break;
    }
    case VideoMode::Text80x25:
        for (int i = 0; i < 16; ++i) colours[i] = rgbFrom6Bit(egaPalette() + i * 3);
        renderTextScreen(m.text.data(), textPixels_.data());
        for (size_t i = 0; i < textPixels_.size(); ++i) current_[i] = colours[textPixels_[i] & 0x0F];
        sourceWidth_ = kTextPixelWidth;
        sourceHeight_ = kTextPixelHeight;
        break;
    }
    takeSnapshot();
    return true;
}

void SdlVideo::outputSize(int& width, int& height) {
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        width = surface != nullptr ? surface->w : 0;
        height = surface != nullptr ? surface->h : 0;
    }
}

void SdlVideo::presentOnSurface(bool changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // What is not drawn now must all be drawn once the window is back.
    if (surface == nullptr) {
        surfaceFull_ = true;
        return;
    }
    PictureRect rect = fitPicture(surface->w, surface->h);
    if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        surfaceFull_ = true;
    }
    if (rect.width <= 0 || rect.height <= 0) {
        surfaceFull_ = true;
        return;
    }
    if (axisSourceWidth_ != sourceWidth_ || axisSourceHeight_ != sourceHeight_ || axisRect_.width != rect.width ||
        axisRect_.height != rect.height) {
        xAxis_ = makeScaleAxis(sourceWidth_, rect.width, kSurfaceTextureLimit);
        yAxis_ = makeScaleAxis(sourceHeight_, rect.height, kSurfaceTextureLimit);
        axisSourceWidth_ = sourceWidth_;
        axisSourceHeight_ = sourceHeight_;
        axisRect_ = rect;
        surfaceFull_ = true;
    }
    if (!surfaceFull_ && !changed) return;

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        surfaceFull_ = true;
        return;
    }
    const int pitch = surface->pitch / 4;
    uint32_t* picture = static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(rect.y) * pitch + rect.x;
    const uint32_t opaque = surface->format->Amask;
    auto draw = [&](const ScaleRegion& region) {
        scaleRegion(current_.data(), sourceWidth_, xAxis_, yAxis_, region, picture, pitch);
        if (opaque != 0)
            for (int y = region.y0; y < region.y1; ++y)
                for (int x = region.x0; x < region.x1; ++x) picture[static_cast<size_t>(y) * pitch + x] |= opaque;
    };
    if (surfaceFull_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        draw(ScaleRegion{0, 0, rect.width, rect.height});
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        surfaceFull_ = false;
        std::copy(current_.begin(), current_.begin() + sourceWidth_ * sourceHeight_, shown_.begin());
    } else {
        // Also brings shown_ up to date.
        std::vector<ScaleRegion> regions =
            changedRegions(shown_.data(), current_.data(), sourceWidth_, sourceHeight_, xAxis_, yAxis_);
        updateRects_.clear();
        for (const ScaleRegion& region : regions) {
            draw(region);
            updateRects_.push_back(
                SDL_Rect{rect.x + region.x0, rect.y + region.y0, region.x1 - region.x0, region.y1 - region.y0});
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!updateRects_.empty())
            SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
    }
}

void SdlVideo::prepareScaledTexture(const PictureRect& rect) {
    int width = sourceWidth_ * prescaleFactor(sourceWidth_, rect.width, maxTextureSize_);
    int height = sourceHeight_ * prescaleFactor(sourceHeight_, rect.height, maxTextureSize_);
    if (scaled_ == nullptr || width != scaledWidth_ || height != scaledHeight_) {
        if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
        scaledWidth_ = width;
        scaledHeight_ = height;
        if (scaled_ == nullptr) return;
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    scaledValid_ = true;
}

void SdlVideo::presentWithRenderer(bool changed) {
    if (changed) {
        if (source_ == nullptr || sourceTextureWidth_ != sourceWidth_) {
            createTextures();
        } else {
            SDL_UpdateTexture(source_, nullptr, current_.data(), sourceWidth_ * static_cast<int>(sizeof(uint32_t)));
        }
        scaledValid_ = false;
    }
    if (source_ == nullptr) return;
    int outputWidth = 0, outputHeight = 0;
    outputSize(outputWidth, outputHeight);
    PictureRect rect = fitPicture(outputWidth, outputHeight);
    if (targetsSupported_ && !scaledValid_) prepareScaledTexture(rect);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect destination{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer_, scaledValid_ && scaled_ != nullptr ? scaled_ : source_, nullptr, &destination);
    SDL_RenderPresent(renderer_);
}

void SdlVideo::present() {
    bool changed = convertPicture();
    if (useSurface_) {
        presentOnSurface(changed);
    } else {
        presentWithRenderer(changed);
    }
    stale_ = false;
}

void SdlVideo::presentIfStale() {
    if (stale_ || pictureChanged()) present();
}

int SdlVideo::pictureWidthInPoints() {
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    outputSize(outputWidth, outputHeight);
    PictureRect rect = fitPicture(outputWidth, outputHeight);
    // The output may have more pixels than the window has points.
    if (outputWidth <= 0 || windowWidth <= 0) return rect.width;
    return static_cast<int>(int64_t{rect.width} * windowWidth / outputWidth);
}

}  // namespace host
