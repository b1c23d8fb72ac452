// A progress sink that records what the mesher reports, beside the kit's message sink.
#pragma once

#include <string>
#include <vector>

#include "common/progress.h"
#include "tests/support/recordingsink.h"

namespace quav::testing {

class RecordingProgress : public Progress {
public:
    void caption(std::string_view text) override { captions.emplace_back(text); }
    void position(int percent) override { positions.push_back(percent); }
    std::vector<std::string> captions;
    std::vector<int> positions;
};

}  // namespace quav::testing
