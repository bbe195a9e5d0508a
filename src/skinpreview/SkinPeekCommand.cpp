// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/SkinPeekCommand.h"

#include "skinpreview/PreviewViewController.h"

#include "KavioVersion.h"

#include <QSaveFile>
#include <QString>

#include <charconv>
#include <ostream>

namespace kavio {

namespace {

// Thumbnail sizes are a few hundred pixels; the bound only keeps the
// arithmetic of scaling far from overflow.
constexpr int kMaxSize = 1 << 16;

// The whole text must be a decimal number from 1 to 65536. "128px" fails because parsing stops
// before the end, "+128" because from_chars takes no plus sign, and a number too big for int
// through ec. 0 is refused as well, although Options uses it for the natural size; that is had by
// leaving the option out.
std::optional<int> parseSize(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0 || value > kMaxSize)
        return std::nullopt;
    return value;
}

// PreviewError has its own numbering, in which fileNotFound is 0. As an exit code that would mean
// success, so each kind is translated.
int exitFor(PreviewError error)
{
    switch (error) {
    case PreviewError::fileNotFound:
        return SkinPeekCommand::FileNotFound;
    case PreviewError::failedToLoadImage:
        return SkinPeekCommand::ImageUnreadable;
    case PreviewError::archiveUnreadable:
        return SkinPeekCommand::ArchiveUnreadable;
    case PreviewError::bitmapsMissing:
        return SkinPeekCommand::BitmapsMissing;
    }
    // Reached only by a value that is none of the enumerators.
    return SkinPeekCommand::ArchiveUnreadable;
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit(). Each return
// of false comes without a successful commit, so a file already at the path keeps its content.
bool writePng(const QImage& image, const std::string& path, ErrorReporter& reporter)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        reporter.error("Can't write file: %@", {path + ": " + file.errorString().toStdString()});
        return false;
    }
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        reporter.error("Can't write file: %@", {"PNG encoding failed: " + path});
        return false;
    }
    // Write errors that went unnoticed during encoding, such as a full disk, can still come up
    // here, so the result counts as much as that of save().
    if (!file.commit()) {
        reporter.error("Can't write file: %@", {path + ": " + file.errorString().toStdString()});
        return false;
    }
    return true;
}

} // namespace

// Reads the arguments from left to right and stops at the first one it can't accept. Options may
// stand before, between or after the two paths, and a repeated size replaces the earlier one.
std::optional<SkinPeekCommand::Options> SkinPeekCommand::parse(const std::vector<std::string>& args,
                                                               ErrorReporter& reporter)
{
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as paths. After "--" everything does, so "--
        // -a.wsz out.png" names the input "-a.wsz".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-s" || arg == "--size") {
            if (i + 1 >= args.size()) {
                reporter.error("Option %@ needs a size. %@", {arg, kUsage});
                return std::nullopt;
            }
            // The next argument is consumed whatever it looks like: "-s --preview" ends as an
            // invalid size, not as a missing one.
            const auto size = parseSize(args[++i]);
            if (!size) {
                reporter.error("Invalid size: %@", {args[i]});
                return std::nullopt;
            }
            options.size = *size;
        } else if (arg == "--preview") {
            options.preview = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            // The joined form "--size=128" ends here too, since only whole arguments are compared.
            reporter.error("Unknown option: %@. %@", {arg, kUsage});
            return std::nullopt;
        }
    }
    // Comes before the count of paths, so that help and version work without any; input and output
    // then stay empty.
    if (options.help || options.version)
        return options;
    if (positional.size() != 2) {
        reporter.error("Expected INPUT and OUTPUT.png. %@", {kUsage});
        return std::nullopt;
    }
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

int SkinPeekCommand::run(const std::vector<std::string>& args, std::ostream& out, ErrorReporter& reporter)
{
    const auto options = parse(args, reporter);
    if (!options)
        return UsageError;
    // Help wins when both help and version are given.
    if (options->help) {
        out << kUsage << "\n"
            << "Writes a PNG preview of a skin archive (.wsz): its main window with the\n"
            << "equalizer below it, fitted into SIZE by SIZE pixels when given.\n"
            << "  -s, --size SIZE  largest width and height of the output (never scaled up)\n"
            << "  --preview        the whole 315 by 272 preview view on white\n";
        return Success;
    }
    if (options->version) {
        out << "skinpeek " << KAVIO_VERSION << "\n";
        return Success;
    }

    PreviewViewController controller(reporter);
    if (const auto failure = controller.preparePreviewOfFile(options->input))
        return exitFor(failure->error);
    // A size of 0, the default, passes through scaledToFit() unchanged and gives the natural size.
    const QImage image = options->preview ? controller.previewView(options->size) : controller.thumbnail(options->size);
    if (!writePng(image, options->output, reporter))
        return OutputUnwritable;
    return Success;
}

} // namespace kavio
