// spades-content-server: the local content server for trying downloads by hand and for tests.
//
//   spades-content-server publish --assets build/assets --out /tmp/content --card-back back4=back4.png
//   spades-content-server serve --root /tmp/content            # prints "listening on 127.0.0.1:<port>"
//   build/spades --content-server http://127.0.0.1:<port>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "ContentServer.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) {
    // Only sets a flag, because joining threads or printing is not allowed in a signal handler;
    // the loop in main() does the stopping.
    g_stop = true;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves the game's remote content on 127.0.0.1 and builds the content folder"};
    // Exactly one subcommand must be given, so once pack, manifest and publish are ruled out
    // below, what remains is serve.
    app.require_subcommand(1);

    std::string root;
    int port = 0;
    double stopAfter = 0;
    std::string faultName = "none";
    auto* serve = app.add_subcommand("serve", "serve a content folder on 127.0.0.1");
    serve->add_option("--root", root, "the content folder (made by publish)")->required();
    serve->add_option("--port", port, "the port (0: a free one, printed)");
    serve->add_option("--stop-after", stopAfter, "stop after this many seconds (0: at Ctrl-C)");
    serve->add_option(
        "--fault", faultName,
        "misbehave on every request: none, no-answer, 500, empty-url, file-url, truncated, flip, "
        "endless, slow");

    // packageId has no option here, so the version file is named after the default in
    // PublishOptions.
    SpadesTools::PublishOptions publish;
    std::vector<std::string> cardBacks;
    auto* pub = app.add_subcommand("publish", "build a content folder from the packaged content");
    pub->add_option("--assets", publish.assets, "the packaged content folder (build/assets)");
    pub->add_option("--bundle", publish.bundles, "a further bundle file or folder of bundles (repeatable)");
    pub->add_option("--out", publish.out, "the content folder to fill")->required();
    pub->add_option("--version", publish.version, "the game's version text in storage addresses");
    pub->add_option("--card-back", cardBacks, "NAME=PICTURE: publish a card back under the style NAME");
    pub->add_option("--store-version", publish.storeVersion, "the newest version in the store");
    pub->add_option("--support-version", publish.supportVersion, "the oldest version that may still play");

    std::string packOut, packRoot;
    auto* pack = app.add_subcommand("pack", "make a bundle (zip archive) of every file below a folder");
    pack->add_option("--out", packOut, "the bundle file")->required();
    pack->add_option("--root", packRoot, "the folder; entries are named by their paths below it")->required();

    std::string manifestOut;
    std::vector<std::string> manifestBundles;
    auto* manifest =
        app.add_subcommand("manifest", "make the manifest bundle listing bundles with their hashes");
    manifest->add_option("--out", manifestOut, "the manifest bundle (asset_bundles.assetbundle)")->required();
    manifest->add_option("--bundle", manifestBundles,
                         "a bundle to list (repeatable; none: an empty manifest)");

    // Fills the variables bound above, which hold only their defaults until now. On a bad command
    // line or --help the macro returns from main() with the parser's exit code.
    CLI11_PARSE(app, argc, argv);

    // Exit codes from here on: 0 for success, 1 when the work failed, 2 for an argument value that
    // the parser accepted but this code does not.
    if (pack->parsed()) {
        std::string error;
        if (!SpadesTools::PackFolder(packRoot, packOut, &error)) {
            std::fprintf(stderr, "pack failed: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (manifest->parsed()) {
        std::string error;
        if (!SpadesTools::WriteManifest(manifestOut, manifestBundles, &error)) {
            std::fprintf(stderr, "manifest failed: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    if (pub->parsed()) {
        for (const auto& cardBack : cardBacks) {
            // Splits at the first '=', so "back4=art=new.png" means the style "back4" and the file
            // "art=new.png". An empty name gets through here and is refused by Publish().
            auto eq = cardBack.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "--card-back wants NAME=PICTURE, not '%s'\n", cardBack.c_str());
                return 2;
            }
            publish.cardBacks.emplace_back(cardBack.substr(0, eq), cardBack.substr(eq + 1));
        }
        std::string error;
        if (!SpadesTools::Publish(publish, &error)) {
            std::fprintf(stderr, "publish failed: %s\n", error.c_str());
            return 1;
        }
        std::printf("published into %s\n", publish.out.c_str());
        return 0;
    }

    // Has no value until ParseFault() succeeds; the failure branch returns before it is read.
    SpadesTools::Fault fault;
    if (!SpadesTools::ParseFault(faultName, fault)) {
        std::fprintf(stderr, "unknown fault '%s'\n", faultName.c_str());
        return 2;
    }
    SpadesTools::ContentServer server(root);
    if (server.Start(port) == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // The default count and path apply the fault to all requests until changed. It is set before
    // the address is printed, so a client that waits for that line meets it from its first
    // request.
    server.SetFault(fault);
    // Installed before the "listening" line, so a script that waits for it can send SIGTERM and
    // get an orderly stop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("listening on 127.0.0.1:%d\n", server.Port());
    std::printf("storage endpoint %s\n", server.StorageBase().c_str());
    // Output to a pipe is buffered in blocks; without the flush a waiting script would not see the
    // port while the server runs.
    std::fflush(stdout);
    // A steady clock, so changes to the system time do not shift --stop-after.
    auto start = std::chrono::steady_clock::now();
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Looked at after each 100 ms sleep, so --stop-after 2.5 ends at the first check past 2.5
        // s. Zero or a negative value means no limit.
        if (stopAfter > 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::duration<double>(stopAfter))
            break;
    }
    // Waits for the serving thread to end; the destructor calls Stop() again, which then finds
    // nothing left to do.
    server.Stop();
    return 0;
}
