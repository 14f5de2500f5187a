#pragma once

// The forms name Windows fonts ("微软雅黑", "SimSun", "Arial", "Adobe Arabic") and were drawn
// with Windows' default font. Where those are not installed, as on a Linux desktop, fontconfig
// picks whatever it likes (DejaVu Sans in English, a quarter wider than "微软雅黑"), and captions
// no longer fit their widgets. installFontMapping names, for each of those families, installed
// families of like metrics, Latin face first and then the face for Chinese glyphs (the packages
// fonts-wqy-microhei and fonts-liberation2), and makes the application's default font one of
// them at 9 points.
//
// Call once, on the GUI thread, after the QApplication exists (the platform theme's fonts are
// set while it is built, and the default font set here must replace them) and before any
// widget. A family that is really installed is used as it is; the mapping only stands in.
void installFontMapping();
