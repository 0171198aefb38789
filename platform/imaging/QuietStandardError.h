#pragma once

namespace imaging {

// While at least one QuietStandardError lives, anything written to the process's standard error
// (descriptor 2) goes to /dev/null; when the last one goes, the descriptor is put back as it was.
// For decoders that print straight to descriptor 2 and offer no way to stop them. Everything the
// process writes there meanwhile, from any thread, is lost, so keep the scope to the decoding.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

    // From now on, in this process, standard error stays as it is. For processes whose standard
    // error carries reports that must not be lost (a fuzzer's crash and out-of-memory reports,
    // which its watchdog thread writes at any moment, decodes included).
    static void keepFromNowOn();
};

}  // namespace imaging
