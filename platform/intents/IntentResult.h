#pragma once

namespace appintents {

// What performing an intent gives back. Only the empty result exists here: no value, no dialog,
// no view to open.
struct IntentResult {
    static IntentResult result() { return {}; }
};

}  // namespace appintents
