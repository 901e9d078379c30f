// bkw-search: the command-line companion of the window program.
#include "cli/bkwArguments.h"
#include "cli/bkwSearchCommand.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef BKW_VERSION
#error "BKW_VERSION must be defined by the build"
#endif

namespace {

enum TExitCode : int {
    ecSuccess = 0,
    ecNoneFound = 1,
    ecUsage = 2,
    ecLoadFailed = 3,
    ecWriteFailed = 4,
};

bool StdinIsTerminal() {
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

int ExitCodeFor(bkw::cli::TRunOutcome outcome) {
    using bkw::cli::TRunOutcome;
    switch (outcome) {
    case TRunOutcome::ruWritten:
    case TRunOutcome::ruListed:
        return ecSuccess;
    case TRunOutcome::ruNoneFound:
        return ecNoneFound;
    case TRunOutcome::ruLoadFailed:
        return ecLoadFailed;
    case TRunOutcome::ruWriteFailed:
    case TRunOutcome::ruOverwriteDeclined:
        return ecWriteFailed;
    }
    return ecWriteFailed;
}

int ReportUsageError(const std::string& error) {
    bkw::cli::Report(std::cerr, error);
    std::cerr << "Try '" << bkw::cli::ProgramName << " --help'.\n";
    return ecUsage;
}

int Run(const bkw::cli::TParsedArguments& parsed) {
    using bkw::cli::TRequest;
    switch (parsed.Request) {
    case TRequest::rqHelp:
        std::cout << bkw::cli::HelpText();
        return ecSuccess;
    case TRequest::rqVersion:
        std::cout << bkw::cli::ProgramName << " " << BKW_VERSION << "\n";
        return ecSuccess;
    case TRequest::rqUsageError:
        return ReportUsageError(parsed.Error);
    case TRequest::rqSearch:
        break;
    }
    const bkw::cli::TConsole console{std::cout, std::cerr, std::cin, StdinIsTerminal()};
    return ExitCodeFor(bkw::cli::RunSearch(parsed.Options, console));
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return Run(bkw::cli::ParseArguments(arguments));
}
