import QtQuick
import QtQuick.Window
import QtQuick.Templates
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtMultimedia

// The modules the window's documents import, loaded ahead of them at start (main.cpp).
QtObject {}
