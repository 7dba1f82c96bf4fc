#include "host/sdl/sdl_video.h"

#include "host/machine.h"
#include "host/sdl/input_map.h"
#include "host/text_render.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kDefaultWindowWidth = 960;
constexpr int kDefaultWindowHeight = 720;

uint32_t argbFrom6Bit(const uint8_t* rgb) {
    auto widen = [](uint8_t v) { return static_cast<uint32_t>(((v & 0x3F) * 255 + 31) / 63); };
    return 0xFF000000u | widen(rgb[0]) << 16 | widen(rgb[1]) << 8 | widen(rgb[2]);
}

}  // namespace

std::unique_ptr<SdlVideo> SdlVideo::open(const char* title, bool fullscreen, std::string& error) {
    std::unique_ptr<SdlVideo> video(new SdlVideo);
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    video->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWindowWidth,
                                      kDefaultWindowHeight, flags);
    if (video->window_ == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(video->window_, 320, 240);
    // Presenting must never wait for the display's refresh: the game keeps
    // its own pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    video->renderer_ = SDL_CreateRenderer(video->window_, -1, SDL_RENDERER_ACCELERATED);
    if (video->renderer_ == nullptr) video->renderer_ = SDL_CreateRenderer(video->window_, -1, SDL_RENDERER_SOFTWARE);
    if (video->renderer_ == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(video->renderer_, &info) == 0) {
        video->targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        int largest = std::min(info.max_texture_width, info.max_texture_height);
        if (largest > 0) video->maxTextureSize_ = largest;
    }
    if (!video->createTextures()) {
        error = SDL_GetError();
        return nullptr;
    }
    video->converted_.resize(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight);
    video->textPixels_.resize(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight);
    return video;
}

SdlVideo::~SdlVideo() {
    destroyTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlVideo::createTextures() {
    graphicsSource_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        kScreenWidth, kScreenHeight);
    textSource_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kTextPixelWidth, kTextPixelHeight);
    if (graphicsSource_ == nullptr || textSource_ == nullptr) return false;
    SDL_SetTextureScaleMode(graphicsSource_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(textSource_, SDL_ScaleModeNearest);
    haveSnapshot_ = false;
    scaledValid_ = false;
    return true;
}

void SdlVideo::destroyTextures() {
    for (SDL_Texture** texture : {&graphicsSource_, &textSource_, &scaled_}) {
        if (*texture != nullptr) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    scaledFrom_ = nullptr;
    scaledWidth_ = scaledHeight_ = 0;
    scaledValid_ = false;
    haveSnapshot_ = false;
}

void SdlVideo::windowChanged() {
    stale_ = true;
    scaledValid_ = false;
}

void SdlVideo::texturesLost() {
    destroyTextures();
    createTextures();
    stale_ = true;
}

void SdlVideo::toggleFullscreen() {
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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

bool SdlVideo::uploadPicture() {
    if (!pictureChanged()) return false;
    const Machine& m = machine();
    uint32_t colours[256];
    SDL_Texture* target = graphicsSource_;
    int width = kScreenWidth;
    switch (m.mode) {
    case VideoMode::Vga256:
        for (int i = 0; i < 256; ++i) colours[i] = argbFrom6Bit(m.dac.data() + i * 3);
        for (int i = 0; i < kScreenBytes; ++i) converted_[i] = colours[m.vga[i]];
        break;
    case VideoMode::Ega16:
        for (int i = 0; i < 16; ++i) colours[i] = argbFrom6Bit(egaPalette() + i * 3);
        for (int i = 0; i < kScreenBytes; ++i) converted_[i] = colours[m.ega[i] & 0x0F];
        break;
    case VideoMode::Text80x25:
        for (int i = 0; i < 16; ++i) colours[i] = argbFrom6Bit(egaPalette() + i * 3);
        renderTextScreen(m.text.data(), textPixels_.data());
        for (size_t i = 0; i < textPixels_.size(); ++i) converted_[i] = colours[textPixels_[i] & 0x0F];
        target = textSource_;
        width = kTextPixelWidth;
        break;
    }
    SDL_UpdateTexture(target, nullptr, converted_.data(), width * static_cast<int>(sizeof(uint32_t)));
    takeSnapshot();
    return true;
}

void SdlVideo::prepareScaledTexture(const PictureRect& rect) {
    SDL_Texture* source = shownMode_ == VideoMode::Text80x25 ? textSource_ : graphicsSource_;
    int sourceWidth = 0, sourceHeight = 0;
    SDL_QueryTexture(source, nullptr, nullptr, &sourceWidth, &sourceHeight);
    int width = sourceWidth * prescaleFactor(sourceWidth, rect.width, maxTextureSize_);
    int height = sourceHeight * prescaleFactor(sourceHeight, rect.height, maxTextureSize_);
    if (scaled_ == nullptr || width != scaledWidth_ || height != scaledHeight_) {
        if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        scaledWidth_ = width;
        scaledHeight_ = height;
        if (scaled_ == nullptr) return;
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    scaledFrom_ = source;
    scaledValid_ = true;
}

void SdlVideo::present() {
    bool changed = uploadPicture();
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    PictureRect rect = fitPicture(outputWidth, outputHeight);
    SDL_Rect destination{rect.x, rect.y, rect.width, rect.height};
    SDL_Texture* source = shownMode_ == VideoMode::Text80x25 ? textSource_ : graphicsSource_;
    if (targetsSupported_ && (changed || !scaledValid_ || scaledFrom_ != source)) prepareScaledTexture(rect);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* shown = targetsSupported_ && scaledValid_ && scaled_ != nullptr ? scaled_ : source;
    SDL_RenderCopy(renderer_, shown, nullptr, &destination);
    SDL_RenderPresent(renderer_);
    stale_ = false;
}

void SdlVideo::presentIfStale() {
    if (stale_ || pictureChanged()) present();
}

int16_t SdlVideo::pointerMoved(int x, int y) {
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    if (windowWidth > 0 && windowHeight > 0) {
        // The renderer may have more pixels than the window has points.
        x = static_cast<int>(int64_t{x} * outputWidth / windowWidth);
        y = static_cast<int>(int64_t{y} * outputHeight / windowHeight);
    }
    PictureRect rect = fitPicture(outputWidth, outputHeight);
    bool overPicture = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    if (overPicture == cursorShown_) {
        SDL_ShowCursor(overPicture ? SDL_DISABLE : SDL_ENABLE);
        cursorShown_ = !overPicture;
    }
    return mouseXForPointer(x, rect.x, rect.width);
}

}  // namespace host
