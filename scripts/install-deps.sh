#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent and
# quiet when everything is already there. Must run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3 mold
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qttest libqt6quicktest6 qml6-module-qtqml-models qml6-module-qtqml
  qt6-multimedia-dev qml6-module-qtmultimedia
  qcoro-qt6-dev nlohmann-json3-dev libicu-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus xvfb xauth x11-utils pulseaudio pulseaudio-utils libxcb1-dev openbox desktop-file-utils
  libxcb-xinput-dev libxcb-xfixes0-dev libxcb-shape0-dev libxcb-dpms0-dev libxcb-xtest0-dev x11-xserver-utils
  libxcb-keysyms1-dev libxcb-damage0-dev xterm x11-apps
  qt6-svg-dev
  libdbus-1-dev mpv mpv-mpris playerctl
  libpulse-dev libudev-dev python3-dbusmock gsettings-desktop-schemas libglib2.0-bin
  xclip libxcb-screensaver0-dev trayer python3-dbus python3-gi
  fonts-inter fonts-mplus
  fzf # the yardstick bench/running-costs.sh ranks names beside
  xfce4-notifyd xfconf notification-daemon # Do Not Disturb against real notification servers
  chromium dex # the sign-in tests' browser, and a launcher that reads autostart entries
  firefox-esr # the site-blocking test's second browser
  libglib2.0-bin
  libical-dev # the desktop's calendars and task lists
  gir1.2-ecal-2.0 gir1.2-ical-3.0 # the desktop's calendar library: the tests' fixtures and second reader
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us # the assistant's speech recognition and its US English model
  qt6-speech-dev qt6-speech-flite-plugin qt6-speech-speechd-plugin flite # the assistant's spoken replies
  espeak-ng # pronunciations of an assistant name the recogniser's dictionary lacks
  sox # the recogniser tests' clips: resampled to 16 kHz mono
  libsqlite3-dev # reading browsers' history and chat stores in place
  gnote gir1.2-unity-7.0 gir1.2-gtk-3.0 # the mini apps' tests: a real notes app, launcher badges, GTK's recent files
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
