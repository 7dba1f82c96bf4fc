# SPDX-License-Identifier: GPL-3.0-or-later
# Two commands do everything on a fresh Debian or Ubuntu machine:
#   make play   install what is missing, build, and play korvalinx in the
#               per-user folder where the installed game keeps its tables
#   make test   install what is missing, build, and run every test
#               (once normally, once under AddressSanitizer and UBSan,
#               then the fuzz targets for a bounded time), and end with
#               one line "N passed, N failed" over all of them
#   make bench  build for speed (Release) and run every benchmark
#   make package  build the Debian package build-play/korvalinx_<version>_<arch>.deb
#   make web    build both games for the browser into build-web/
#   make serve  build them and serve the page on localhost with the world
#               table's server on the same site (HOST=0.0.0.0: on every
#               address, for a phone on the same network)
#   make server build the world table's server (docs/server.md)
#   make windows  build both games for 64-bit Windows into build-windows/,
#               with a ZIP and an installer (docs/windows.md)
#   make windows-test  build that and the native tests, and run the
#               Windows tests (under Wine)
#   make release  every edition of the commit checked out, with its source
#               archive, checksums and manifests, into dist/; release-check
#               makes it twice and compares the bytes (docs/releasing.md)
#
# Each purpose has a build folder of its own, so that switching between them
# rebuilds nothing. Builds are quiet: V=1 shows every command.

BUILD_PLAY ?= build-play
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_BENCH ?= build-release
BUILD_WEB  ?= build-web
BUILD_WINDOWS ?= build-windows
BUILD_DIST ?= build-dist
DIST       ?= dist
PORT       ?= 8080
HOST       ?= 127.0.0.1
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GAME       ?= korvalinx
ARGS       ?=
V          ?= 0

# configure DIR OPTIONS [PREFIX] / compile DIR [PREFIX]: CMake's steps for one
# build folder (PREFIX: emcmake for the browser's). Quiet unless V=1: only
# warnings and errors, no line per file, no "Entering directory".
ifeq ($(V),1)
CMAKE_MESSAGES := ON
CONFIGURE_OUTPUT :=
BUILD_TOOL_OPTIONS := VERBOSE=1
else
CMAKE_MESSAGES := OFF
CONFIGURE_OUTPUT := >/dev/null
BUILD_TOOL_OPTIONS := --no-print-directory
endif
configure = @echo "Configuring $(1)/" && $(3) cmake -S . -B $(1) -DCMAKE_RULE_MESSAGES=$(CMAKE_MESSAGES) -DCMAKE_TARGET_MESSAGES=$(CMAKE_MESSAGES) $(2) $(CONFIGURE_OUTPUT)
compile = @echo "Building in $(1)/" && $(2) cmake --build $(1) -j $(JOBS) -- $(BUILD_TOOL_OPTIONS)
# stage NAME DIR CTEST_OPTIONS...: one stage of the tests; its counts are kept
# in DIR for the summary at the end, and a failing stage does not stop the next.
stage = @sh tools/test-stages.sh run $(1) $(2) -j $(JOBS) $(3)

# The world table's server and the command that sends runs to it: HTTP (with
# TLS), JSON, SQLite and PostgreSQL's client library.
SERVER_PACKAGES := libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev
BUILD_PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev $(SERVER_PACKAGES)
# CPack's Debian generator: dpkg-shlibdeps for Depends, file to find programs.
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file
# (libpng only for the tool that draws the icon at build time)
WEB_PACKAGES   := cmake make g++ libpng-dev emscripten node-acorn
# util-linux: setpriv, which runs the permission cases as nobody under root.
# evilwm: the window manager under which the window must open whole on small screens.
# iproute2: ss, which shows where `make serve` listens.
# postgresql: a server the world table's tests start for themselves; openssl:
# the certificate of their HTTPS case; curl: what a window test sent, as the
# server shows it.
# git, zip, unzip: the licence lines of the tracked files, the release's ZIPs.
TEST_PACKAGES  := $(PACKAGE_PACKAGES) libgtest-dev xvfb xauth xdotool x11-apps x11-utils evilwm \
                  clang libclang-rt-dev desktop-file-utils appstream lintian man-db util-linux iproute2 postgresql openssl curl \
                  git zip unzip \
                  $(WEB_PACKAGES) chromium chromium-driver python3-selenium

# MinGW-w64 and Wine (which runs the build's tools), makensis, and dpkg-dev
# to unpack the sources of SDL2 and libpng; zip packs the ZIP.
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev \
                    wine wine64 nsis dpkg-dev zip
# The Windows tests: the native tests' build (GoogleTest), a virtual X
# server and what drives and captures its windows, Python, and unzip to look
# into the ZIP.
WINDOWS_TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev xvfb xauth xdotool x11-apps x11-utils python3 unzip

# A release builds every edition; zip packs the web edition's site, unzip
# shows what differs between two.
RELEASE_PACKAGES := $(sort $(PACKAGE_PACKAGES) $(WEB_PACKAGES) $(WINDOWS_PACKAGES) git zip unzip)
# The Windows libraries a release copies rather than builds again: those of
# `make windows`, once it has built them.
WINDOWS_DEPS ?= $(patsubst %/prefix/.complete,%,$(wildcard $(abspath $(BUILD_WINDOWS))/deps/prefix/.complete))

# Emscripten's JavaScript optimizer needs the acorn module. Debian's own node
# finds Debian's node modules by itself; a node from elsewhere is shown them.
WEB_ENV = NODE_PATH="$$(dirname "$$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn$$')")$${NODE_PATH:+:$$NODE_PATH}"

.PHONY: release release-check deps-release windows windows-test windows-stage deps-windows deps-windows-test play play-classic build server test test-build bench package web serve web-build deps deps-test deps-bench deps-package deps-web clean

# The game runs in $XDG_DATA_HOME/korvalinx (~/.local/share/korvalinx), as the
# desktop entries run it, so no table is kept in the build folder.
# Options for the game: make play ARGS="--fullscreen".
play: deps build
	@sh tools/player-folder.sh play $(BUILD_PLAY) $(GAME) $(ARGS)

play-classic: GAME = korvalinx-classic
play-classic: play

# The players' build: the programs as a package ships them, without the
# tests, the benchmarks or the tests' checks (KL_CHECK_VIDEO_MARKS).
build:
	$(call configure,$(BUILD_PLAY),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=OFF -DKL_BENCH=OFF)
	$(call compile,$(BUILD_PLAY))

# The browser tests (label web) load the web build; they run once, with the
# normal build. The summary's last line is "N passed, N failed" (CI reads it);
# its status is that of all the stages together.
test: deps-test
	@$(MAKE) --no-print-directory web-build
	@sh tools/test-stages.sh forget $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
	@$(MAKE) --no-print-directory test-build
	$(call stage,tests,$(BUILD))
	@$(MAKE) --no-print-directory windows-stage
	$(call configure,$(BUILD_ASAN),-DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON -DKL_TESTS=ON)
	$(call compile,$(BUILD_ASAN))
	$(call stage,sanitizers,$(BUILD_ASAN),-LE web)
	$(call configure,$(BUILD_FUZZ),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON -DKL_TESTS=OFF)
	$(call compile,$(BUILD_FUZZ))
	$(call stage,fuzz,$(BUILD_FUZZ))
	@sh tools/test-stages.sh summary $(BUILD) $(BUILD_WINDOWS) $(BUILD_ASAN) $(BUILD_FUZZ)

# The tests' build alone, for running single tests: cd build && ctest -R NAME.
test-build:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=ON -DKL_WEB_BUILD=$(abspath $(BUILD_WEB)))
	$(call compile,$(BUILD))

# The package is made of the players' build; CPack strips the programs.
package: deps-package build
	cd $(BUILD_PLAY) && cpack

# The figures' table is printed last and kept in $(BUILD_BENCH)/bench-table.md.
bench: deps-bench
	@$(MAKE) --no-print-directory web-build
	$(call configure,$(BUILD_BENCH),-DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF)
	$(call compile,$(BUILD_BENCH))
	KL_WEB_BUILD=$(abspath $(BUILD_WEB)) sh bench/run.sh $(BUILD_BENCH)

web: deps-web web-build

web-build:
	$(call configure,$(BUILD_WEB),-DCMAKE_BUILD_TYPE=Release,$(WEB_ENV) emcmake)
	$(call compile,$(BUILD_WEB),$(WEB_ENV))

# The web edition and the world table on one site; the table is kept in the
# per-user folder. (Any static server serves build-web/ alone, as
# tools/serve-web.py does.)
serve: web server
	@sh tools/serve-world.sh $(BUILD_PLAY) $(BUILD_WEB) $(PORT) $(HOST)

server: deps
	$(call configure,$(BUILD_PLAY),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=OFF -DKL_BENCH=OFF)
	@echo "Building korvalinx-server in $(BUILD_PLAY)/" && cmake --build $(BUILD_PLAY) -j $(JOBS) --target korvalinx-server korvalinx-submit -- $(BUILD_TOOL_OPTIONS)

# SDL2 and libpng for Windows are built once into $(BUILD_WINDOWS)/deps.
windows: deps-windows
	@sh tools/windows/build-deps.sh $(abspath $(BUILD_WINDOWS))/deps $(abspath cmake/windows-toolchain.cmake)
	$(call configure,$(BUILD_WINDOWS),-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/windows-toolchain.cmake) \
	    -DKL_WINDOWS_PREFIX=$(abspath $(BUILD_WINDOWS))/deps/prefix -DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF)
	$(call compile,$(BUILD_WINDOWS),KL_WINEPREFIX=$(abspath $(BUILD_WINDOWS))/wine)

# The Windows edition's tests (docs/windows.md): they look at the build and
# run it under Wine, comparing it with the native tests' build, whose tools
# they use; windows-test builds both and ends with the summary, in which a
# test that did not run counts as failed. windows-stage is the stage of
# `make test`, which has built the native tests already.
windows-test: deps-windows-test
	@$(MAKE) --no-print-directory test-build
	@$(MAKE) --no-print-directory windows-stage
	@sh tools/test-stages.sh summary $(BUILD_WINDOWS)

windows-stage: windows
	@sh tools/test-stages.sh forget $(BUILD_WINDOWS)
	$(call configure,$(BUILD_WINDOWS),-DKL_NATIVE_BUILD=$(abspath $(BUILD)))
	$(call compile,$(BUILD_WINDOWS),KL_WINEPREFIX=$(abspath $(BUILD_WINDOWS))/wine)
	$(call stage,windows,$(BUILD_WINDOWS),-L windows)

# The release is built from the commit's source archive in $(BUILD_DIST)/,
# whatever the working tree holds; release-check in $(BUILD_DIST)-check/.
release: deps-release
	@$(WEB_ENV) JOBS=$(JOBS) KL_WINDOWS_DEPS=$(WINDOWS_DEPS) sh tools/release/release.sh $(BUILD_DIST) $(DIST)

release-check: deps-release
	@$(WEB_ENV) JOBS=$(JOBS) KL_WINDOWS_DEPS=$(WINDOWS_DEPS) sh tools/release/release-check.sh $(BUILD_DIST)-check

deps-release:
	@sh tools/install-packages.sh $(RELEASE_PACKAGES)

deps-windows:
	@sh tools/install-packages.sh $(WINDOWS_PACKAGES)

deps-windows-test:
	@sh tools/install-packages.sh $(WINDOWS_PACKAGES) $(WINDOWS_TEST_PACKAGES)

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
	    python3-selenium postgresql

deps-package:
	@sh tools/install-packages.sh $(PACKAGE_PACKAGES)

# Tables that an earlier `make play` kept in a build folder are moved to the
# per-user folder first: clean never deletes a player's tables.
clean:
	@sh tools/player-folder.sh rescue $(BUILD_PLAY) $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH)
	rm -rf $(BUILD_PLAY) $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_WEB)
