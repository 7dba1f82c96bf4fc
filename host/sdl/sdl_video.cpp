// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/sdl_video.h"

#include "host/host.h"
#include "host/pc/machine.h"
#include "host/sdl/input_map.h"
#include "host/pc/text_render.h"

#include <algorithm>

namespace host {

namespace {

// Shows the machine's screen in an SDL window by one of two paths, chosen once in open and kept in
// useSurface_. Both present calls go through show, where updatePicture takes the pending changes
// and the chosen path draws them. Changes once taken are not offered again, so a surface draw that
// has to give up sets surfaceFull_ to have everything redrawn later. The renderer path keeps a
// converted copy in current_, from which its textures can be rebuilt at any time.
constexpr int kSurfaceTextureLimit = 1 << 15;

// The size of the picture a mode shows, in source pixels.
void sourceSizeOf(VideoMode mode, int& width, int& height) {
    width = mode == VideoMode::Text80x25 ? kTextPixelWidth : kScreenWidth;
    height = mode == VideoMode::Text80x25 ? kTextPixelHeight : kScreenHeight;
}

}  // namespace

uint32_t SdlVideo::rgbFrom6Bit(const uint8_t* rgb) {
    // Only the low six bits of each byte count, so 0x7F gives the same colour as 0x3F.
    auto widen = [](uint8_t v) { return uint32_t{widenDacValue(v & 0x3F)}; };
    return widen(rgb[0]) << 16 | widen(rgb[1]) << 8 | widen(rgb[2]);
}

std::unique_ptr<SdlVideo> SdlVideo::open(const char* title, bool fullscreen, int x, int y, int width, int height,
                                         const PictureOptions& picture, std::string& error) {
    // Held by the smart pointer from the start, so each early return below runs the destructor and
    // frees the window and whatever else exists by then.
    std::unique_ptr<SdlVideo> video(new SdlVideo);
    video->options_ = picture;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    video->window_ =
        SDL_CreateWindow(title, x, y, width, height, flags);
    if (video->window_ == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(video->window_, 320, 240);
    // Remembered here because a window opened fullscreen has no windowed size for toggleFullscreen
    // to read later.
    video->windowedWidth_ = width;
    video->windowedHeight_ = height;
    const size_t largest = static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight;
    // The window's own surface, not one emulated with a texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The hint above has to come first, since SDL decides how to back the surface when it is first
    // asked for.
    video->useSurface_ = video->surfaceUsable();
    // Allotted once at the text mode's size and not grown by updatePicture, so no mode may show
    // more pixels than that. It must be filled before openRenderer, which uploads it into the
    // first texture.
    if (!video->useSurface_) video->current_.assign(largest, 0);
    if (!video->useSurface_ && !video->openRenderer(error)) return nullptr;
    return video;
}

// Textures belong to the renderer and the renderer to the window, so they go in that order. The
// window surface is SDL's own and is freed with the window.
SdlVideo::~SdlVideo() {
    destroyTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlVideo::surfaceUsable() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const SDL_PixelFormat* f = surface->format;
    // The scaler writes 0x00RRGGBB numbers straight into the surface, so any other layout is
    // refused and the renderer used instead. Alpha is not tested here; presentOnSurface fills it
    // in.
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
        // One limit serves both directions, so the smaller is taken. A renderer that reports 0
        // leaves the default of 4096 standing.
        int largest = std::min(info.max_texture_width, info.max_texture_height);
        if (largest > 0) maxTextureSize_ = largest;
    }
    if (!createTextures()) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

// Makes only the source texture, at the current source size; the enlarged one waits until
// prepareScaledTexture needs it. If this fails source_ stays null, and presentWithRenderer draws
// nothing until a later change makes it try again.
bool SdlVideo::createTextures() {
    destroyTextures();
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, sourceWidth_,
                                sourceHeight_);
    if (source_ == nullptr) return false;
    sourceTextureWidth_ = sourceWidth_;
    // Smooth scaling filters the source itself; the others enlarge it sharp.
    SDL_SetTextureScaleMode(source_, options_.scaling == Scaling::Smooth ? SDL_ScaleModeLinear
                                                                                : SDL_ScaleModeNearest);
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

// Draws nothing itself: it marks both paths so that the next present redraws in full. The enlarged
// texture is dropped too, as its size follows from the picture rectangle.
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
    // The desktop kind of fullscreen includes this flag's bit, so the test holds for it as well.
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    // Read before the switch, while the window still has its own size.
    if (!fullscreen) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Where no window manager answers the request, nothing would bring the
    // window's own size back.
    if (fullscreen && windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    windowChanged();
}

SdlVideo::Change SdlVideo::updatePicture() {
    const Change change = screen_.take();
    sourceWidth_ = screen_.width();
    sourceHeight_ = screen_.height();
    // The window surface is drawn from the numbers themselves; only a
    // renderer's texture needs the picture converted.
    if (useSurface_ || change == Change::None) return change;
    const uint8_t* pixels = screen_.pixels();
    const uint32_t* colours = screen_.colours();
    const uint8_t mask = screen_.mask();
    if (change == Change::All) {
        const size_t count = static_cast<size_t>(sourceWidth_) * sourceHeight_;
        for (size_t i = 0; i < count; ++i) current_[i] = colours[pixels[i] & mask];
        return change;
    }
    // The rectangles exclude their right and bottom edges: x0 = 8 and x1 = 16 convert the eight
    // columns 8 to 15.
    for (const ScaleRegion& r : screen_.changes().rects())
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t at = static_cast<size_t>(y) * sourceWidth_ + x;
                current_[at] = colours[pixels[at] & mask];
            }
    return change;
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

PictureRect SdlVideo::pictureRect(int outputWidth, int outputHeight) const {
    return layoutPicture(outputWidth, outputHeight, sourceWidth_, sourceHeight_, options_);
}

void SdlVideo::presentOnSurface() {
    // Asked for at each present, because SDL replaces the surface when the window is resized and
    // the old pointer is then no longer valid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // What is not drawn now must all be drawn once the window is back.
    if (surface == nullptr) {
        updatePicture();
        surfaceFull_ = true;
        return;
    }
    if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        surfaceFull_ = true;
    }
    // The axes are those of the screen as it is now, whatever was shown.
    int width = 0, height = 0;
    // The mode is read from the machine because sourceWidth_ and sourceHeight_ still describe the
    // last picture until updatePicture runs below.
    sourceSizeOf(machine().mode, width, height);
    const PictureRect rect = layoutPicture(surface->w, surface->h, width, height, options_);
    if (rect.width <= 0 || rect.height <= 0) {
        updatePicture();
        surfaceFull_ = true;
        return;
    }
    // The axes depend on sizes only. A rectangle of the same size that merely moves keeps them,
    // and the changed surface size has already asked for a full redraw.
    if (axisSourceWidth_ != width || axisSourceHeight_ != height || axisRect_.width != rect.width ||
        axisRect_.height != rect.height) {
        // Smooth scaling filters the source itself, without enlarging it first.
        const bool smooth = options_.scaling == Scaling::Smooth;
        xAxis_ = makeScaleAxis(width, rect.width, smooth ? width : kSurfaceTextureLimit);
        yAxis_ = makeScaleAxis(height, rect.height, smooth ? height : kSurfaceTextureLimit);
        axisSourceWidth_ = width;
        axisSourceHeight_ = height;
        axisRect_ = rect;
        surfaceFull_ = true;
    }
    const Change change = updatePicture();
    if (change == Change::All) surfaceFull_ = true;
    if (!surfaceFull_ && change == Change::None) return;

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        // The changes are already taken from screen_, so only a full redraw can make up for this
        // one.
        surfaceFull_ = true;
        return;
    }
    // SDL gives the pitch in bytes, and pixels here are four bytes: 5120 bytes are 1280 pixels. It
    // may exceed the visible width, so rows are stepped by it and not by surface->w.
    const int pitch = surface->pitch / 4;
    uint32_t* picture = static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(rect.y) * pitch + rect.x;
    // Where the surface has alpha, the palette's colours would leave it zero. With a mask of
    // 0xFF000000, 0x00123456 becomes 0xFF123456.
    const uint32_t opaque = surface->format->Amask;
    auto draw = [&](const ScaleRegion& region) {
        scaleRegion(screen_.pixels(), screen_.colours(), screen_.mask(), sourceWidth_, xAxis_, yAxis_, region, picture, pitch);
        if (opaque != 0)
            for (int y = region.y0; y < region.y1; ++y)
                for (int x = region.x0; x < region.x1; ++x) picture[static_cast<size_t>(y) * pitch + x] |= opaque;
    };
    if (surfaceFull_) {
        // The black bars are painted only here; the partial redraw below leaves them as they are.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // All the axes reach (no wider than kMostScaledPixels).
        draw(ScaleRegion{0, 0, static_cast<int>(xAxis_.spanOf.size()), static_cast<int>(yAxis_.spanOf.size())});
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        surfaceFull_ = false;
        return;
    }
    screen_.changes().map(xAxis_, yAxis_);
    // After the sleep between steps none of the rows to draw is in the
    // cache: all are asked for at once, before the first is drawn, rather
    // than waited for one by one.
    for (const ScaleRegion& region : screen_.changes().drawRegions())
        for (int y = region.y0; y < region.y1; ++y)
            __builtin_prefetch(picture + static_cast<size_t>(y) * pitch + region.x0, 1);
    for (const ScaleRegion& region : screen_.changes().drawRegions()) draw(region);
    updateRects_.clear();
    // Regions count from the picture's corner but SDL wants window positions: columns 10 to 30
    // with rect.x at 160 become x 170, width 20.
    for (const ScaleRegion& region : screen_.changes().regions())
        updateRects_.push_back(
            SDL_Rect{rect.x + region.x0, rect.y + region.y0, region.x1 - region.x0, region.y1 - region.y0});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!updateRects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
}

// Enlarges the source by whole factors with nearest neighbour, so that the linear filter of the
// final copy blurs only the edges of the enlarged pixels. Factors of 3 would turn 320x200 into
// 960x600. If the texture cannot be made, scaledValid_ stays false and the caller draws from
// source_ directly.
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
    // Without this the clear and the final copy would land in the texture and not in the window.
    SDL_SetRenderTarget(renderer_, nullptr);
    scaledValid_ = true;
}

void SdlVideo::presentWithRenderer(bool changed) {
    if (changed) {
        // A texture keeps the size it was made with, so a new source width needs a new one.
        // createTextures uploads the picture itself.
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
    PictureRect rect = pictureRect(outputWidth, outputHeight);
    const bool prescaled = targetsSupported_ && options_.scaling == Scaling::Sharp;
    if (prescaled && !scaledValid_) prepareScaledTexture(rect);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // What the back buffer holds after a present is undefined, so the whole frame, bars included,
    // is drawn anew.
    SDL_RenderClear(renderer_);
    SDL_Rect destination{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer_, prescaled && scaledValid_ && scaled_ != nullptr ? scaled_ : source_, nullptr,
                   &destination);
    SDL_RenderPresent(renderer_);
}

void SdlVideo::present() { show(true); }

void SdlVideo::presentIfStale() { show(false); }

void SdlVideo::show(bool always) {
    if (useSurface_) {
        // Draws only what changed, and nothing when nothing did.
        presentOnSurface();
    } else {
        const Change change = updatePicture();
        // The changes were converted into current_ above whether or not this draws. always matters
        // to this path alone.
        if (always || stale_ || change != Change::None) presentWithRenderer(change != Change::None);
    }
    stale_ = false;
}

int SdlVideo::pictureWidthInPoints() {
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    outputSize(outputWidth, outputHeight);
    PictureRect rect = pictureRect(outputWidth, outputHeight);
    // The output may have more pixels than the window has points.
    if (outputWidth <= 0 || windowWidth <= 0) return rect.width;
    // With 2560 output pixels across 1280 points, a picture 1920 pixels wide measures 960 points.
    // The product is taken in 64 bits so that it cannot overflow.
    return static_cast<int>(int64_t{rect.width} * windowWidth / outputWidth);
}

}  // namespace host
