// Installs the module file into the plug-in folder of every registered Kalvex of version 10 or
// later, or removes it from there. Prints nothing; the exit status says whether any host was found.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtMath>

#include <memory>
#include <vector>

static const QString hostKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Kalvex");

// Opens a key at or below the host key. On Windows that is the registry itself. Elsewhere the host
// key is Qt's system-scope store of Morvane/Kalvex (<first XDG_CONFIG_DIRS entry>/Morvane/Kalvex.conf,
// /etc/xdg when the variable is unset) and each sub-key is a group of it.
static std::unique_ptr<QSettings> openRegistryKey(const QString& key)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(key, QSettings::NativeFormat);
#else
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                             QStringLiteral("Morvane"), QStringLiteral("Kalvex"));
    // Only this one file is the host key: the organisation-wide file and the stores of later
    // XDG_CONFIG_DIRS entries, which Qt would otherwise merge in, are not.
    store->setFallbacksEnabled(false);
    const QString subKey = key.mid(hostKey.size() + 1);
    if (!subKey.isEmpty())
        store->beginGroup(QString(subKey).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return store;
#endif
}

// The "PluginPath" value as one text. A store in INI form hands back an unquoted value with commas
// as a list of its pieces; joining them gives the path back.
static QString pluginPath(const QSettings& key)
{
    const QVariant value = key.value(QStringLiteral("PluginPath"));
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Appends the plug-in folder of every host version 10 or later, in the order the sub-keys are listed.
static void findPluginFolders(QList<QDir>& folders)
{
    const QStringList versions = openRegistryKey(hostKey)->childGroups();
    for (const QString& name : versions) {
        bool isNumber = false;
        const float version = name.toFloat(&isNumber);
        // "nan" and "inf" parse as numbers but name no version.
        if (!isNumber || !qIsFinite(version) || version < 10.0f)
            continue;
        const QString path = pluginPath(*openRegistryKey(hostKey + QLatin1Char('\\') + name));
        if (path.isEmpty())
            continue;
        folders.append(QDir(path));
    }
}

int main(int argc, char* argv[])
{
    // The application object takes options of Qt's own (and the argument after some of them) out
    // of the list it is given; it gets a copy, so the program's own arguments stay as passed.
    int appArgc = argc;
    std::vector<char*> appArgv(argv, argv + argc + 1);
    QCoreApplication app(appArgc, appArgv.data());
    // Decoded with the system's 8-bit encoding, so a path with letters beyond ASCII is found.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QString file;
    QString subFolder;
    bool remove = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1Char('-'))) {
            file = arg;
        } else if (arg.startsWith(QLatin1String("-f"))) {
            // The next argument is the sub-folder whatever it looks like.
            if (++i < args.size())
                subFolder = args.at(i);
        } else if (arg.startsWith(QLatin1String("-u"))) {
            remove = true;
        }
    }
    if (file.isEmpty())
        return -1;

    QList<QDir> folders;
    findPluginFolders(folders);
    if (folders.isEmpty())
        return -1;

    const QString fileName = QFileInfo(file).fileName();
    for (const QDir& folder : folders) {
        QString target = folder.absolutePath() + QLatin1Char('/');
        if (!subFolder.isEmpty()) {
            target += subFolder + QLatin1Char('/');
            // Made in remove mode too; a sub-folder is never removed.
            if (!QFileInfo(target).exists())
                QDir().mkpath(target);
        }
        target += fileName;
        // A failed copy or removal in one folder does not stop the others.
        if (remove)
            QFile::remove(target);
        else
            QFile::copy(file, target);
    }
    return 0;
}
