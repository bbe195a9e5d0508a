// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/DsdFile.h"

namespace kavio {

// A DSF file for TagLib: its ID3v2 block sits at the metadata pointer of
// the "DSD " chunk, its length comes from the "fmt " chunk.
class DsfFile : public DsdFile {
public:
    DsfFile(TagLib::FileName name, bool readProperties = true,
            TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);
    // Over a stream the caller keeps open for the file's life (read-only for reads).
    DsfFile(TagLib::IOStream* stream, bool readProperties = true,
            TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);

    // Rewrites the ID3v2 block at the end of the file and updates the
    // metadata pointer and the total size in the "DSD " chunk. Fails
    // (errorText() says why) on a read-only, truncated or inconsistent file,
    // which is then left as it was.
    bool save() override;

private:
    void read(bool readProperties, TagLib::AudioProperties::ReadStyle style);
};

} // namespace kavio
