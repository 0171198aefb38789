// The fake widget host as a program, for clients in other processes (the Python host's test).
//   fake_widget_host [--version N] [--placed KIND,KIND,...] [--answer normally|never|error]
// Prints "ready" once it owns its bus name, then one line per call received; stops when its
// standard input closes.
#include "tests/control/FakeWidgetHost.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    using testsupport::FakeWidgetHost;
    FakeWidgetHost::Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--version") {
            settings.version = static_cast<std::uint32_t>(std::stoul(value));
        } else if (option == "--placed") {
            std::stringstream kinds(value);
            for (std::string kind; std::getline(kinds, kind, ',');)
                settings.placedKinds.push_back(kind);
        } else if (option == "--answer") {
            settings.answer = value == "never"   ? FakeWidgetHost::Answer::Never
                              : value == "error" ? FakeWidgetHost::Answer::WithError
                                                 : FakeWidgetHost::Answer::Normally;
        }
    }
    settings.onCall = [](const std::string& call) {
        std::printf("%s\n", call.c_str());
        std::fflush(stdout);
    };
    FakeWidgetHost host(settings);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
