#pragma once

#include "platform/widgetd/http/PageHtml.h"

#include <gio/gio.h>

#include <string>

namespace widgetd::http {

// What the extension's own check (`validate --json`) says about each slot, for the gallery. The
// check runs as a program of its own, in the background: the gallery shows the last answer and
// asks for a fresh one, so a fixed file shows on the next visit.
class ExtensionFindings {
  public:
    explicit ExtensionFindings(std::string extension) : extension_(std::move(extension)) {}
    ~ExtensionFindings();
    ExtensionFindings(const ExtensionFindings&) = delete;
    ExtensionFindings& operator=(const ExtensionFindings&) = delete;

    const Findings& last() const { return last_; }
    void refresh();

  private:
    std::string extension_;
    Findings last_;
    bool running_ = false;
    GCancellable* cancellable_ = g_cancellable_new();
};

// The findings by kind in the check's JSON answer; nothing from anything else.
Findings findingsFromValidation(std::string_view json);

}  // namespace widgetd::http
