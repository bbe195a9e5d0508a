// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/DsdFile.h"

namespace kavio {

// A DSDIFF (.dff) file for TagLib: its tag is the top-level "ID3 " chunk
// when there is one, its length comes from the sound chunk ("DSD " bytes,
// or the "DST " frame count).
class DffFile : public DsdFile {
public:
    DffFile(TagLib::FileName name, bool readProperties = true,
            TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);
    // Over a stream the caller keeps open for the file's life (read-only for reads).
    DffFile(TagLib::IOStream* stream, bool readProperties = true,
            TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average);

    // Rewrites (or appends) the "ID3 " chunk and updates the FRM8 size.
    // Fails (errorText() says why) on a read-only, truncated or
    // inconsistent file, which is then left as it was.
    bool save() override;

private:
    void read(bool readProperties, TagLib::AudioProperties::ReadStyle style);
};

} // namespace kavio
