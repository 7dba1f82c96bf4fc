# Two commands do everything on a fresh Debian or Ubuntu machine:
#   make play   install what is missing, build, and play korvalinx in the
#               per-user folder where the installed game keeps its tables
#   make test   install what is missing, build, and run every test
#               (once normally, once under AddressSanitizer and UBSan,
#               then the fuzz targets for a bounded time)
#   make bench  build for speed (Release) and run every benchmark
#   make package  build the Debian package build/korvalinx_<version>_<arch>.deb
#   make web    build both games for the browser into build-web/
#   make serve  build them and serve the page on localhost

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_BENCH ?= build-release
BUILD_WEB  ?= build-web
PORT       ?= 8080
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GAME       ?= korvalinx
ARGS       ?=

BUILD_PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev
# CPack's Debian generator: dpkg-shlibdeps for Depends, file to find programs.
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file
# (libpng only for the tool that draws the icon at build time)
WEB_PACKAGES   := cmake make g++ libpng-dev emscripten node-acorn
# util-linux: setpriv, which runs the permission cases as nobody under root.
# evilwm: the window manager under which the window must open whole on small screens.
TEST_PACKAGES  := $(PACKAGE_PACKAGES) libgtest-dev xvfb xauth xdotool x11-apps x11-utils evilwm \
                  clang libclang-rt-dev desktop-file-utils appstream lintian man-db util-linux \
                  $(WEB_PACKAGES) chromium chromium-driver python3-selenium

# Emscripten's JavaScript optimizer needs the acorn module. Debian's own node
# finds Debian's node modules by itself; a node from elsewhere is shown them.
WEB_ENV = NODE_PATH="$$(dirname "$$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn$$')")$${NODE_PATH:+:$$NODE_PATH}"

.PHONY: play play-classic build test bench package web serve web-build deps deps-test deps-bench deps-package deps-web clean

# The game runs in $XDG_DATA_HOME/korvalinx (~/.local/share/korvalinx), as the
# desktop entries run it, so no table is kept in the build folder.
# Options for the game: make play ARGS="--fullscreen".
play: deps build
	@sh tools/player-folder.sh play $(BUILD) $(GAME) $(ARGS)

play-classic: GAME = korvalinx-classic
play-classic: play

# Playing needs neither GoogleTest nor the tests.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The browser tests (label web) load the web build; they run once, with the
# normal build.
test: deps-test
	$(MAKE) web-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=ON -DKL_WEB_BUILD=$(abspath $(BUILD_WEB))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON -DKL_TESTS=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) -LE web
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON -DKL_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	cd $(BUILD_FUZZ) && ctest --output-on-failure -j $(JOBS)

# The package is made of what `build` built; CPack strips the programs.
package: deps-package build
	cd $(BUILD) && cpack

bench: deps-bench
	$(MAKE) web-build
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	KL_WEB_BUILD=$(abspath $(BUILD_WEB)) sh bench/run.sh $(BUILD_BENCH)

web: deps-web web-build

web-build:
	$(WEB_ENV) emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)

serve: web
	python3 tools/serve-web.py $(BUILD_WEB) $(PORT)

deps-web:
	@sh tools/install-packages.sh $(WEB_PACKAGES)

deps:
	@sh tools/install-packages.sh $(BUILD_PACKAGES)

deps-test:
	@sh tools/install-packages.sh $(TEST_PACKAGES)

# evilwm: a small window manager, without which the X server leaves a
# fullscreen window its size (the fullscreen figures need one); xdotool
# plays the game with keys.
deps-bench:
	@sh tools/install-packages.sh $(BUILD_PACKAGES) xvfb xdotool evilwm $(WEB_PACKAGES) chromium chromium-driver \
	    python3-selenium

deps-package:
	@sh tools/install-packages.sh $(PACKAGE_PACKAGES)

# Tables that an earlier `make play` kept in a build folder are moved to the
# per-user folder first: clean never deletes a player's tables.
clean:
	@sh tools/player-folder.sh rescue $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH)
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_WEB)
