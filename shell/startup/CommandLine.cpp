/*
 * Turns the arguments after the program's name into a CommandLine and supplies the Turkish texts
 * main prints for help, version and a bad argument. parseCommandLine reads the arguments once,
 * left to right, and main acts on its result before any display is touched.
 */
#include "shell/startup/CommandLine.h"

namespace startup {

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            // Only a line still at Run takes Help, so with "--version -h" Version stays: the first
            // of the two wins.
            if (line.action == CommandLine::Action::Run) {
                line.action = CommandLine::Action::Help;
            }
        } else if (argument == "--version") {
            if (line.action == CommandLine::Action::Run) {
                line.action = CommandLine::Action::Version;
            }
        } else if (argument == "--new-instance") {
            // The flag mixes with any action; main returns before using it when the action is Help
            // or Version.
            line.newInstance = true;
        } else {
            // The first unknown argument ends the reading, so "--help -x" and "-x --help" both end
            // Invalid with invalidArgument "-x".
            line.action = CommandLine::Action::Invalid;
            line.invalidArgument = argument;
            return line;
        }
    }
    // No arguments leave the defaults: Run, with newInstance false.
    return line;
}

std::string helpText()
{
    return "Kullanım: paradon [--new-instance]\n"
           "Eski TL / Yeni TL hesap makinesi: eski ve yeni Türk lirası, dolar ve euro\n"
           "arasında hesap yapar.\n"
           "\n"
           "  -h, --help        bu yardımı yazar ve çıkar\n"
           "      --version     sürümü yazar ve çıkar\n"
           "      --new-instance\n"
           "                    çalışan bir Paradon olsa da yeni bir kopya açar\n"
           "\n"
           "Paradon bu ekranda zaten çalışıyorsa penceresi öne getirilir ve yeni kopya açılmaz.\n"
           "Çıkış durumu: 0 tamam, 1 ekran açılamadı, 2 geçersiz seçenek.\n";
}

std::string versionText()
{
    // The About box shows the window's texts as they were designed, the same in every release;
    // this says so, since its "Versiyon 1.0" and "Rev 0.0.2" are easily taken for the version.
    return "Paradon " PARADON_VERSION "\n"
           "Hakkında penceresindeki \"Versiyon 1.0\" ve \"Rev 0.0.2\", o pencerenin her sürümde\n"
           "aynı kalan yazılarıdır; sürüm, yukarıdaki numaradır.\n"
           "Copyright © 2026 Paradon geliştiricileri\n"
           "Lisans GPLv3+: GNU GPL sürüm 3 ya da sonrası <https://gnu.org/licenses/gpl.html>\n"
           "Bu özgür bir yazılımdır: değiştirip dağıtabilirsiniz. Yasaların izin verdiği\n"
           "ölçüde hiçbir garantisi yoktur.\n";
}

std::string invalidText(const std::string& argument)
{
    // A dash with something after it reads as an unknown option; "-" alone or "foo" reads as a
    // stray argument.
    const bool option = argument.size() > 1 && argument[0] == '-';
    return std::string("paradon: ") +
           (option ? "bilinmeyen seçenek: " : "fazladan bağımsız değişken: ") + argument +
           "\nAyrıntılar için: paradon --help\n";
}

} // namespace startup
