// The script process: the program starts it (CScriptRunner) to run script text it did not
// write, under limits the program can enforce by ending it. It speaks only on stdin and
// stdout (its error output is a pipe of its own, which the program reads into its log) and
// takes one argument, the program's process id; once set up it can open no file, socket or
// program, make no thread, and reach no other process (CScriptChildServer::sealSystemCalls).

#include "CScriptChildServer.h"

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const qint64 parent = std::strtoll(argv[1], nullptr, 10);
    if (parent <= 1 || !CScriptChildServer::confine(parent))
        return 1;
    QCoreApplication app(argc, argv);
    // The one watchdog thread of the process's life, made before the seal, which refuses
    // every new thread.
    CScriptWatchdog watchdog(nullptr);
    CScriptChildServer::prepareProcess(&watchdog);
    CScriptChildServer::closeTheDoor();
    if (!CScriptChildServer::sealSystemCalls())
        return 1;
    for (;;) {
        CScriptChildServer server(&watchdog);
        if (server.serve() != CScriptChildServer::kReset)
            return 0;
    }
}
