// The command-line host: imports a VXO file through the plug-in module, as the image editor would,
// and prints what the host received.

#include "host/CommandLineHost.h"

#include <QDir>
#include <QString>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The module loaded without --module: the one in kxhost's own folder when there is one, else the
// one the build tree puts at KX_MODULE_FROM_HOST, relative to that folder. Found from where kxhost
// is, so a build moved or copied elsewhere still loads its own module.
static std::string defaultModule()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    std::string folder = length > 0 && size_t(length) < sizeof self ? std::string(self, size_t(length)) : "";
    folder.erase(folder.rfind('/') + 1);
    struct stat status {};
    const std::string beside = folder + KX_MODULE_NAME;
    if (stat(beside.c_str(), &status) == 0)
        return beside;
    // Cleaned as Latin-1, which keeps every byte as it is, so that a folder whose name is not UTF-8
    // is still the same folder.
    return QDir::cleanPath(QString::fromLatin1((folder + KX_MODULE_FROM_HOST).c_str()))
        .toLatin1()
        .toStdString();
}

int main(int argc, char** argv)
{
    startCommandLineHost();
    return runCommandLineHost(argc, argv, defaultModule().c_str());
}
