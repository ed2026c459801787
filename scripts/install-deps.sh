#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Does nothing when every package is already present, and the locale with
# a decimal comma that the number parsers' tests switch to is generated.
set -euo pipefail

packages=(
  # build; python3 runs the generators of tools/ (the cursor data, the icon
  # font) at build time
  cmake ninja-build g++ pkg-config ccache python3
  # the test trees' linker
  mold
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth nlohmann-json3-dev
  # stb_truetype, stb_image (BMP, GIF), stb_image_write (test fixtures)
  libstb-dev
  # the PNG codec (platform library) and the image loader's JPEG decoder;
  # libpng is also the PNG reference of the image tests
  libpng-dev libjpeg62-turbo-dev
  # zip archives read from memory, CRC-32
  libzip-dev zlib1g-dev
  # {}-style formatting (g++ 12 has no <format>)
  libfmt-dev
  # windows, input, GL
  libx11-dev libxi-dev libxcursor-dev libxrender-dev libxrandr-dev libxext-dev libxfixes-dev
  libxft-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libdbus-1-dev libxtst-dev xclip
  # fonts
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-dejavu-core
  # the developer tools' icon font, built from our SVG icons at build time
  python3-fonttools
  # Unicode's case folding data, the source of the search's folding table
  unicode-data
  # programming fonts whose contextual alternates the text tests and
  # benchmarks hold against HarfBuzz (references only, never shipped)
  fonts-firacode fonts-jetbrains-mono
  # audio and MIDI
  libasound2-dev
  # reference implementations used by tests and benchmarks only
  libglu1-mesa-dev libfftw3-dev
  # interval sets: the reference of the selection range tests and benchmarks
  libboost-dev
  # the GIF reference codec of the image tests
  libgif-dev
  # the SVG rasteriser's reference renderer (tests and benchmark), and
  # rsvg-convert to look at an SVG fixture by hand
  librsvg2-dev librsvg2-bin
  # the CSS blend modes' reference (pixman) and the gradients' (cairo)
  libpixman-1-dev libcairo2-dev
  # the expression evaluator's reference (tests and benchmark)
  libmuparser-dev
  # a real VST3 host for the plug-in's host tests (its scanner, GUI and Lua
  # session tool, on its built-in dummy back end), and gdb for the stacks of
  # a host that aborts or hangs there
  ardour gdb
  # clang with its libFuzzer runtime for the fuzz targets; the formatter
  clang libclang-rt-14-dev clang-format
  # an XIM input method server that commits text on a script's request,
  # for the end-to-end test of input-method text (it takes the locale below)
  uim-xim
  # locale-gen, for the decimal-comma locale below
  locales
)

# The number parsers' tests (CSS grid tracks, expressions) switch the
# process to a locale whose decimal separator is a comma and check that
# numbers still read with a point.
locale_name=de_DE.UTF-8
has_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Enabled in /etc/locale.gen (uncommented, or added once) so a later
# locale-gen keeps it, then generated.
if ! has_locale; then
  echo "install-deps: generating the $locale_name locale"
  if grep -q "^# *$locale_name UTF-8" /etc/locale.gen 2>/dev/null; then
    $sudo sed -i "s/^# *$locale_name UTF-8/$locale_name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$locale_name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$locale_name UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen
fi
