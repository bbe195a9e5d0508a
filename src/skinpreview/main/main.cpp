// SPDX-License-Identifier: GPL-3.0-or-later
// skinpeek: the file manager's thumbnailer for skin archives. It needs no
// display and no QGuiApplication: it only decodes, paints into and encodes
// QImages.
#include "skinpreview/ErrorReporter.h"
#include "skinpreview/SkinPeekCommand.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    kavio::ErrorReporter reporter("skinpeek", std::cerr);
    return kavio::SkinPeekCommand::run(args, std::cout, reporter);
}
