// database_owner_host ROOT SAVES: a program with a database task of its own on ROOT, as
// a second cell host or a modelconfig would be. It prints "init <status>", waits for a
// line on its input (or its end), adds the model Bracket #3 (which the folder's owner
// has already: refused there), makes SAVES saves of it with the rate codes 1 to SAVES
// (DB_UPDATE_MODEL), prints "saves <answered 0> <refused>", ends the task
// (DB_TERMINATE), prints each error line as "error <text>" and "end".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "ALShare.h"
#include "CellHost.h"
#include "DBShare.h"
#include "PeerKit.h"
#include "ReportLines.h"
#include "database.h"
#include "win32_control.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: database_owner_host ROOT SAVES\n");
        return 2;
    }
    const std::string root = argv[1];
    const int saves = std::atoi(argv[2]);
    cellhost::CellHost host;
    host.createERShare();
    auto* share = static_cast<DBShare*>(win32ctl::createBlock(DBSHARE_NAME, sizeof(DBShare)));
    std::memcpy(share->root_folder, root.data(), root.size());
    win32ctl::createBlock(ALSHARE_BLOCK_NAME, sizeof(ALShare));
    for (const char* name : DATABASE_EVENTS) {
        win32ctl::createEvent(name);
    }
    peerkit::Requestor<DBShare> requestor(share, "DBEvent", "DBReturn");
    peerkit::TaskThread task(DBmain);
    const auto send = [&](std::int32_t command, auto arguments) {
        requestor.request([&] {
            share->command = command;
            share->status = 0;
            arguments(*share);
        });
        std::int32_t status = 0;
        requestor.read([&] { status = share->status; });
        return status;
    };

    std::printf("init %d\n", send(DB_INITIALIZE, [](DBShare&) {}));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    send(DB_ADD_MODEL, [](DBShare& s) {
        s.models[0] = ModelInfo{};
        s.models[0].number = 3;
        std::strcpy(s.models[0].name, "Bracket");
    });
    int made = 0;
    for (int k = 1; k <= saves; ++k) {
        const std::int32_t status = send(DB_UPDATE_MODEL, [k](DBShare& s) {
            s.model_number = 3;
            s.points[0].rate_code = k;
            s.points[0].column_step = NONE_OR_ALL;
            s.models[0].output = NONE_OR_ALL;
        });
        made += status == 0 ? 1 : 0;
    }
    std::printf("saves %d %d\n", made, saves - made);
    send(DB_TERMINATE, [](DBShare&) {});
    task.waitFinished();
    for (const std::string& text : dbtest::report_texts(host)) {
        std::printf("error %s\n", text.c_str());
    }
    std::printf("end\n");
    return 0;
}
