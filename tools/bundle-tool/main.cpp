// orbina-bundle <source folder> <output folder> --catalog-id <id> [--folders]

#include <cstring>
#include <iostream>

#include "BundleTool.h"
#include "platform/runtime/Exceptions.h"

// Returns 0 on success, 1 when the build throws and 2 for a bad command line. Options may stand
// before, between or after the two folders, whose own order decides which is source and which is
// output.
int main(int argc, char** argv) {
    Orbina::Tools::BundleToolOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        // As the last argument, with no value after it, this falls through to the '-' branch and
        // ends in the usage text.
        if (std::strcmp(argv[i], "--catalog-id") == 0 && i + 1 < argc) {
            options.catalogId = argv[++i];
        } else if (std::strcmp(argv[i], "--folders") == 0) {
            options.folders = true;
        } else if (argv[i][0] == '-') {
            // Emptying the list makes the count check below fail, so an unknown option prints the
            // usage even after two valid folders.
            positional.clear();
            break;
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.size() != 2 || options.catalogId.empty()) {
        std::cerr << "usage: orbina-bundle <source folder> <output folder> --catalog-id <id> [--folders]\n";
        return 2;
    }
    options.source = positional[0];
    options.output = positional[1];
    try {
        auto result = Orbina::Tools::BuildCatalog(options);
        std::cout << "catalog_ab.json: " << result.bundles.size() << " bundles, " << result.assets
                  << " assets\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orbina-bundle: " << Runtime::ExceptionText(e) << "\n";
        return 1;
    }
}
