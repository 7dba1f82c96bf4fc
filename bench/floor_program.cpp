// SPDX-License-Identifier: GPL-3.0-or-later
// The floor that the window figures of the games are measured against: a
// plain SDL program of its own, sharing no code with the games, that does
// the least their menu has to do.
//
//   bench_floor [--stars] [--fullscreen] [--frame-log FILE]
//
// It opens a window of the games' size (960x720, or the whole screen) and
// paces at 10 ms as they do, on the same monotonic clock and with the same
// rule for a late step. Without --stars it draws nothing at all (after the
// first black picture). With --stars it moves 80 stars as the menu moves
// them (one in every fourth column, one to three rows a step) and, each
// step, writes the 160 source pixels that change (each star's old and new
// place) as the blocks they cover in the 4:3 picture rectangle, into the
// window surface, and updates exactly those rectangles of the window: what a
// program that knows which pixels changed, and does nothing else, costs.
// Events are read once a step. SIGTERM (a close request) ends it.
#include <SDL.h>

#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 200;
constexpr int kStars = 80;
constexpr int64_t kPeriodUs = 10000;

int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

void sleepUntilUs(int64_t targetUs) {
    timespec target{};
    target.tv_sec = static_cast<time_t>(targetUs / 1000000);
    target.tv_nsec = static_cast<long>(targetUs % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

// The largest centred 4:3 rectangle of the window, and the block of window
// pixels that one source pixel covers in it.
struct Picture {
    int x = 0, y = 0, width = 0, height = 0;

    void fit(int outputWidth, int outputHeight) {
        height = std::min(outputHeight, outputWidth * 3 / 4);
        width = height * 4 / 3;
        x = (outputWidth - width) / 2;
        y = (outputHeight - height) / 2;
    }
    SDL_Rect block(int sourceX, int sourceY) const {
        const int x0 = x + sourceX * width / kSourceWidth, x1 = x + (sourceX + 1) * width / kSourceWidth;
        const int y0 = y + sourceY * height / kSourceHeight, y1 = y + (sourceY + 1) * height / kSourceHeight;
        return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }
};

void fillBlock(SDL_Surface* surface, const SDL_Rect& r, uint32_t colour) {
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * surface->pitch);
        for (int x = r.x; x < r.x + r.w; ++x) row[x] = colour;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool stars = false;
    bool fullscreen = false;
    const char* frameLogPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stars") == 0) {
            stars = true;
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            fullscreen = true;
        } else if (std::strcmp(argv[i], "--frame-log") == 0 && i + 1 < argc) {
            frameLogPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_floor [--stars] [--fullscreen] [--frame-log FILE]\n");
            return 2;
        }
    }
    FILE* frameLog = frameLogPath != nullptr ? std::fopen(frameLogPath, "w") : nullptr;
    if (frameLogPath != nullptr && frameLog == nullptr) {
        std::fprintf(stderr, "bench_floor: cannot write %s\n", frameLogPath);
        return 1;
    }
    const int64_t startUs = monotonicUs();
    // The window's own surface, as the games draw into it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("Floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                         SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window == nullptr) {
        std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
        return 1;
    }

    std::mt19937 random(12345);
    int starRow[kStars];
    int starSpeed[kStars];
    for (int i = 0; i < kStars; ++i) {
        starRow[i] = static_cast<int>(random() % kSourceHeight);
        starSpeed[i] = 1 + static_cast<int>(random() % 3);
    }
    std::vector<SDL_Rect> rects;
    rects.reserve(2 * kStars);
    Picture picture;
    bool redrawAll = true;
    const uint32_t white = 0xFFFFFF;
    int64_t previousEndUs = monotonicUs() - startUs;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                if (frameLog != nullptr) std::fclose(frameLog);
                return 0;
            }
            if (event.type == SDL_WINDOWEVENT) redrawAll = true;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface != nullptr && surface->format->BytesPerPixel == 4) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            const uint32_t black = 0;
            if (redrawAll) {
                picture.fit(surface->w, surface->h);
                SDL_FillRect(surface, nullptr, black);
                for (int i = 0; stars && i < kStars; ++i) fillBlock(surface, picture.block(4 * i, starRow[i]), white);
                if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
                SDL_UpdateWindowSurface(window);
                redrawAll = false;
            } else if (stars) {
                rects.clear();
                for (int i = 0; i < kStars; ++i) {
                    const SDL_Rect old = picture.block(4 * i, starRow[i]);
                    fillBlock(surface, old, black);
                    rects.push_back(old);
                    starRow[i] += starSpeed[i];
                    if (starRow[i] >= kSourceHeight) {
                        starRow[i] = 0;
                        starSpeed[i] = 1 + static_cast<int>(random() % 3);
                    }
                    const SDL_Rect now = picture.block(4 * i, starRow[i]);
                    fillBlock(surface, now, white);
                    rects.push_back(now);
                }
                if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
                SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
            } else if (SDL_MUSTLOCK(surface)) {
                SDL_UnlockSurface(surface);
            }
        }
        // The games' rule: periodUs after the previous step, or at once and
        // on the same beat when late, or from now when more than a period late.
        const int64_t nowUs = monotonicUs() - startUs;
        int64_t dueUs = previousEndUs + kPeriodUs;
        if (nowUs - dueUs > kPeriodUs) dueUs = nowUs;
        if (dueUs > nowUs) sleepUntilUs(startUs + dueUs);
        previousEndUs = dueUs;
        if (frameLog != nullptr) std::fprintf(frameLog, "%lld\n", static_cast<long long>(monotonicUs() - startUs));
    }
}
