// Reads one file with the widgets' own readers and says whether they take it, for tests written
// in other languages: `read_record index|content FILE` prints {"read": true} or
// {"read": false, "pointer": P, "message": M} and exits 0, or 2 when it cannot run.

#include "store/RecordReader.h"
#include "tests/support/TemporaryAppGroup.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: read_record index|content ARQUIVO\n";
        return 2;
    }
    try {
        const std::string bytes = testsupport::readFile(argv[2]);
        tavrinel::ReadFault why;
        const bool read = std::string_view(argv[1]) == "index"
                              ? tavrinel::readIndex(bytes, why).has_value()
                              : tavrinel::readWidgetContent(bytes, why).has_value();
        nlohmann::json answer{{"read", read}};
        if (!read) {
            answer["pointer"] = why.pointer;
            answer["message"] = why.message;
        }
        std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "read_record: " << error.what() << '\n';
        return 2;
    }
}
