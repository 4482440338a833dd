// The script process: the program starts it (CScriptRunner) to run script text it did not
// write, under limits the program can enforce by ending it. It speaks only on stdin and
// stdout and takes one argument, the program's process id; once set up it can open no file,
// socket or program (CScriptChildServer::sealSystemCalls).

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
    CScriptChildServer::prepareProcess();
    CScriptChildServer::closeTheDoor();
    if (!CScriptChildServer::sealSystemCalls())
        return 1;
    for (;;) {
        CScriptChildServer server;
        if (server.serve() != CScriptChildServer::kReset)
            return 0;
    }
}
