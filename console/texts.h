// Every text the console prints, in English and Japanese. The Japanese text
// is taken when the user's locale is Japanese (os::IsJapaneseLocale). Texts
// are printf formats; their placeholders are the only '%' in them.
#pragma once

#include <string>

namespace console {

// One message in both languages. The caller passes the same arguments whichever member Pick
// chooses, so both must have the same placeholders in the same order.
struct Text {
    const char* en;
    const char* ja;
};

namespace texts {

// RunConsole fills the placeholder from VersionText().
inline constexpr Text kBanner{
    ":::: Kolta Orvanta Pro WEB Server Maintenance Utility (Ver.%s) ::::\n",
    ":::: Lumelle Pro WEBサーバー版 メンテナンスユーティリティ (Ver.%s) ::::\n"};
// The second newline leaves an empty line before the first prompt.
inline constexpr Text kBannerHint{"(Please enter 'help' to show the list of commands.)\n\n",
                                  "(helpでコマンド一覧を表示)\n\n"};
// Printed when the typed word equals no name or short name in the command table.
inline constexpr Text kInvalidCommand{"Invalid command.\n", "不正なコマンドです。\n"};
inline constexpr Text kHelpTitle{"::: The list of commands :::\n", "::: コマンド一覧 :::\n"};
// CmdHelp adds nothing between its texts, so the empty lines in the list come from the double
// newlines in the texts.
inline constexpr Text kHelpHint{
    "(If you enter any command with no parameter, detailed descriptions will be shown.)\n\n",
    "(引数なしでコマンドの説明を表示)\n\n"};
// A usage line ends in a single newline to keep its description directly below it.
inline constexpr Text kHelpImportPanels{
    "import_panels [Tenant ID] [Panel List Data Folder Path (optional)]\n",
    "import_panels [運用グループID] [パネル登録データのフォルダパス(省略可)]\n"};
// The leading blank indents the description under its usage line.
inline constexpr Text kHelpImportPanelsText{
    " Import panel list data created in KOVA Network version or KOVA Pro version.\n\n",
    " Lumelle ネットワーク版 / Lumelle Proのパネル登録データをインポートします。\n\n"};
inline constexpr Text kHelpSaveServer{"save_serverinfo [Target Folder Path]\n",
                                      "save_serverinfo [フォルダパス]\n"};
// The wording of kSaveServerText with an indent; a change to one belongs in the other too.
inline constexpr Text kHelpSaveServerText{
    " Export server configuration information and log files int the target folder.\n\n",
    " 障害調査用にサーバー設定情報とログを集積します。\n\n"};
inline constexpr Text kHelpSaveTenant{"save_tenantinfo [Tenant ID] [Target Folder Path]\n",
                                      "save_tenantinfo [運用グループID] [フォルダパス]\n"};
// Repeats kSaveTenantText, indented.
inline constexpr Text kHelpSaveTenantText{
    " Export the specified tanant DB and log files into the target folder.\n\n",
    " 障害調査用に運用グループ登録情報とログを集積します。\n\n"};
inline constexpr Text kHelpSaveAll{"save_all [Target Folder Path]\n", "save_all [フォルダパス]\n"};
// Adjacent literals are joined with nothing between them, so the blank before a closing quote is
// part of the sentence. The wording is repeated in kSaveAllText.
inline constexpr Text kHelpSaveAllText{
    " Export server information, log files and all tanant DBs into the target folder. (The "
    "exported data will be same to one from save_serverinfo and save_tanantinfo.)\n\n",
    " 障害調査用にサーバー設定情報、運用グループ登録情報とログを集積します(save_"
    "serverinfoコマンドとsave_tenantinfoコマンドを続けて実行します)。\n\n"};
// The save commands empty the passwords of what they copy; the list says so.
inline constexpr Text kHelpSavedPasswords{
    "[Note] The saved copies of INI files and panel lists (Hosts*.csv) have their passwords "
    "emptied.\n\n",
    "※集積したINIファイルとパネル登録データ(Hosts*.csv)のパスワードは空にしてあります。\n\n"};
// Not among the commands: how the prompt ends, for a user who tries "exit".
inline constexpr Text kHelpEnd{"Ctrl-D\n Ends this utility.\n\n",
                               "Ctrl-D\n ユーティリティを終了します。\n\n"};
// CmdExportTenant prints this and the next two in order, whatever the arguments.
inline constexpr Text kExportTenant1{"Export the tenant data \n\n",
                                     "運用グループデータをエクスポートします。\n\n"};
inline constexpr Text kExportTenant2{
    "Please specify the tenant ID and the folder path you want to export the tanant data to. \n",
    "運用グループIDと出力フォルダのパスを引数で指定してください。\n"};
// In the source "\\\n" is one printed backslash followed by the newline.
inline constexpr Text kExportTenant3{" (e.g)export_g group1 c:\\temp\\data\\\n",
                                     " (例)export_g group1 c:\\temp\\data\\\n"};
// CmdImportTenant prints this and the next two in order, whatever the arguments.
inline constexpr Text kImportTenant1{"Import the tenant data \n\n",
                                     "運用グループデータをインポートします。\n\n"};
inline constexpr Text kImportTenant2{
    "Please specify the tenant ID and the data folder path as command line . \n",
    "運用グループIDとデータフォルダのパスを引数で指定してください。\n"};
inline constexpr Text kImportTenant3{" (e.g)import_g group2 c:\\temp\\data\\\n",
                                     " (例)import_g group2 c:\\temp\\data\\\n"};
// ReportBusy's wording for the save commands, which pass false for importWording.
inline constexpr Text kBusyHttpServer{
    "HTTP Server is running. Please execute the command after closing HTTP Server.\n",
    "簡易WEBサーバが起動しています。簡易WEBサーバを終了してからコマンドを実行してください。\n"};
// The English equals kBusyHttpServer; the Japanese differs, speaking of the import instead of the
// command.
inline constexpr Text kBusyHttpServerImport{
    "HTTP Server is running. Please execute the command after closing HTTP Server.\n",
    "簡易WEBサーバが起動しています。簡易WEBサーバを終了してからインポートを行ってください。\n"};
// ReportBusy looks for this program second, so the text appears only when the HTTP server was not
// found.
inline constexpr Text kBusyFerrow{
    "Ferrow is running. Please execute the command after closing Ferrow.\n",
    "Ferrowが起動しています。Ferrowを終了してからコマンドを実行してください。\n"};
// Here too only the Japanese differs from the plain wording.
inline constexpr Text kBusyFerrowImport{
    "Ferrow is running. Please execute the command after closing Ferrow.\n",
    "Ferrowが起動しています。Ferrowを終了してからインポートを行ってください。\n"};
// First of the three texts that RefuseTarget prints when save_serverinfo is given no folder.
inline constexpr Text kSaveServerText{
    "Export server configuration information and log files int the target folder.\n\n",
    "障害調査用にサーバー設定情報とログを集積します。\n\n"};
// Shared by save_serverinfo and save_all.
inline constexpr Text kSpecifyFolder{
    "Please specify the folder path to store the exported files.\n",
    "集積情報を保存するフォルダのパスを指定してください。\n"};
inline constexpr Text kSaveServerExample{" (Ex) save_serverinfo c:\\temp\\save\\\n",
                                         " (例)save_serverinfo c:\\temp\\save\\\n"};
// The target itself must exist beforehand; the save commands create only folders below it.
inline constexpr Text kFolderNotFound{"The specified folder path does not exist.\n",
                                      "指定されたパスが見つかりませんでした。\n"};
// Takes the trimmed target: "/tmp/out" prints "Files will be exported into '/tmp/out'."
inline constexpr Text kFilesWillBeExported{"Files will be exported into '%s'.\n",
                                           "'%s'の下にファイルを集積します。\n"};
// Questions end without a newline because they serve as the prompt, and the answer is typed on the
// same line.
inline constexpr Text kAskExport{"Do you want to export? (y/n)", "実行しますか？ (y/n)"};
// Flushed by CmdSaveServerInfo so that it shows before the copying starts.
inline constexpr Text kNowExporting{"Now exporting ...\n", "集積中･･･\n"};
// ExportReport::Close prints this when its count of left-out files is zero.
inline constexpr Text kAllExported{"All files have been exported.\n", "集積が完了しました。\n"};
// The closing line of a save that left a file out, and the line naming each
// such file with its reason (ReasonText).
inline constexpr Text kNotAllExported{"Not every file has been exported.\n",
                                      "集積できなかったファイルがあります。\n"};
// Takes the path, then the reason. The path is the source's for a failed copy, but the target's
// for serverinfo.txt and filelist, which the console writes itself.
inline constexpr Text kFileLeftOut{" - '%s' has not been exported: %s\n",
                                   " - '%s'は集積されませんでした: %s\n"};
// The reasons are arguments to kFileLeftOut, not formats. They carry no newline because that text
// ends the line.
inline constexpr Text kLeftOutCannotRead{"it cannot be read.", "読み取れません。"};
// Also what ReasonText returns when its switch picks no other text.
inline constexpr Text kLeftOutCannotWrite{"it cannot be written into the target folder.",
                                          "保存先のフォルダに書き込めません。"};
// Covers a panel table that opens as a file but not as a table, and one with a panel that cannot
// be read or stored back.
inline constexpr Text kLeftOutPasswords{"its passwords cannot be emptied.",
                                        "パスワードを空にできません。"};
// A no skips the opening and leaves the export as it is.
inline constexpr Text kAskOpenFolder{"Do you want to open the exported folder? (y/n)",
                                     "集積したフォルダを開きますか？ (y/n)"};
// OfferToOpen prints the text from OpenFailureText right after this one.
inline constexpr Text kCannotOpenFolder{"\nThe exported folder cannot be opened.\n",
                                        "\n集積したフォルダを開けませんでした。\n"};
// Why not, by the English reason of the desktop's opener (its "%s" is the
// opener or the folder).
inline const Text& OpenFailureText(const std::string& reason) {
    // The English members double as lookup keys, so they must equal the opener's reasons to the
    // letter, "%s" included. A reworded entry would no longer match and its reason would fall
    // through to kFailed.
    static constexpr Text kReasons[] = {
        {"Not installed: %s\n", "インストールされていません: %s\n"},
        {"Not found: %s\n", "見つかりません: %s\n"},
        {"No program to open it is installed: %s\n",
         "開くためのプログラムがインストールされていません: %s\n"},
    };
    // Needs its one placeholder like the entries above, since OfferToOpen passes the subject to
    // whichever text comes back.
    static constexpr Text kFailed{"The program that opens it failed: %s\n",
                                  "開くためのプログラムが失敗しました: %s\n"};
    for (const Text& text : kReasons) {
        const std::string en = text.en;
        // Compares without the final newline: "Not found: %s\n" has 14 characters, of which 13
        // must equal the reason. A reason that is only the beginning of an entry does not match.
        // Entries must not be empty, or size() - 1 would wrap.
        if (en.compare(0, en.size() - 1, reason) == 0 && reason.size() == en.size() - 1) {
            // The table is static, so the reference stays valid after the return.
            return text;
        }
    }
    return kFailed;
}
// First of the five texts that save_tenantinfo prints when called without arguments.
inline constexpr Text kSaveTenantText{
    "Export the specified tanant DB and log files into the target folder.\n\n",
    "障害調査用に運用グループ登録情報とログを集積します。\n\n"};
inline constexpr Text kSpecifyTenantAndFolder{
    "Please specify a tenant ID and the folder path to store the exported files.\n",
    "運用グループIDと集積情報を保存するフォルダのパスを指定してください。\n"};
inline constexpr Text kSaveTenantExample{" (例)(Ex) save_tenantinfo group1 c:\\temp\\save\\\n\n",
                                         " (例)save_tenantinfo group1 c:\\temp\\save\\\n\n"};
// The '*' must be the whole ID: "group*" is looked up as an ordinary one.
inline constexpr Text kSaveTenantNote{
    "[Note] If you specify '*' for tenant ID, all of tenant DBs will be exported.\n",
    "※運用グループIDに'*'を指定するとすべての運用グループの情報を集積します。\n"};
inline constexpr Text kSaveTenantAllExample{" (Ex) save_tenantinfo * c:\\temp\\save\\\n",
                                            " (例)save_tenantinfo * c:\\temp\\save\\\n"};
// For '*' when the tenant database lists none; a single ID that is not found gets kTenantNotFound.
inline constexpr Text kNoTenants{"The specified tenant does not exist.\n",
                                 "運用グループが登録されていません。\n"};
// Checked before the folder, so a command with both wrong reports the tenant.
inline constexpr Text kTenantNotFound{"The specified tenant ID does not exist.\n",
                                      "指定された運用グループIDは存在しません。\n"};
// The wording for '*', with the target as its one argument.
inline constexpr Text kGroupDataWillBeCreated{
    "'GroupData' folder will be created in '%s' and files will be exported into it.\n",
    "'%s'の下に'GroupData'フォルダを作成し、ファイルを集積します。\n"};
// Takes the target, then the ID: "/tmp/out" and "group1" announce 'GroupData/group1' in
// '/tmp/out'.
inline constexpr Text kTenantFolderWillBeCreated{
    "In '%s', 'GroupData/%s' folder will be created and files will be exported into it.\n",
    "'%s'の下に'GroupData/%s'フォルダを作成し、ファイルを集積します。\n"};
// Also printed for an ID that is not valid as a folder name. The save then goes on with the next
// tenant.
inline constexpr Text kTenantNotLoaded{" - Data could not be loaded from the tenant ID %s.\n",
                                       "- 運用グループID:%sのデータが読み取れませんでした。\n"};
// Takes the ID, then the tenant's name, and is flushed before that tenant's files are copied.
inline constexpr Text kExportingTenant{" - Now exporting data from the tenant ID %s (%s) ...\n",
                                       " - 運用グループID:%s(%s)の登録情報を集積中･･･\n"};
// Printed by RefuseTarget when save_all is given no folder.
inline constexpr Text kSaveAllText{
    "Export server information, log files and all tanant DBs into the target folder. (The exported "
    "data will be same to one from save_serverinfo and save_tanantinfo.)\n\n",
    "障害調査用にサーバー設定情報、運用グループ登録情報とログを集積します(save_"
    "serverinfoコマンドとsave_tenantinfoコマンドを続けて実行します)。\n\n"};
inline constexpr Text kSaveAllExample{" (Ex) save_all c:\\temp\\save\\\n",
                                      " (例)save_all c:\\temp\\save\\\n"};
// Headings belong to save_all alone; the single save commands do not print them.
inline constexpr Text kSaveAllServerHeading{
    "[exporting server configuration information and log files]\n",
    "[サーバー設定情報とログの集積]\n"};
// Reached only when the server part returned true, so not after the input ended there.
inline constexpr Text kSaveAllTenantHeading{"[exporting tanant DB and log files]\n",
                                            "[運用グループ登録情報とログの集積]\n"};
// The wording of kHelpImportPanelsText without its indent.
inline constexpr Text kImportText{
    "Import panel list data created in KOVA Network version or KOVA Pro version.\n\n",
    "Lumelle ネットワーク版 / Lumelle Proのパネル登録データをインポートします。\n\n"};
// Speaks of the ID alone because the folder is optional, as kHelpImportPanels shows.
inline constexpr Text kImportSpecifyTenant{
    "Please specify a tenant ID as a parameter.\n",
    "インポート先の運用グループIDを引数で指定してください。\n"};
inline constexpr Text kImportExample1{" (Ex1) import_panels group1\n",
                                      " (例)import_panels group1\n"};
// Each doubled backslash prints as one, so the path shown ends in a single backslash.
inline constexpr Text kImportExample2{
    " (Ex2) import_panels group1 C:\\ProgramData\\Kolta\\Kolta Orvanta\\Data\\Etc\\\n",
    " (例)import_panels group1 c:\\ProgramData\\Kolta\\Lumelle\\Data\\Etc\\\n"};
inline constexpr Text kImportNote{
    "[Note] If the tenant already has any panel, all existing panels will be removed and then the "
    "specified panel list data will be imported.\n\n",
    "※インポート先の運用グループにすでにパネルが登録されている場合、元のパネルはすべて削除されます"
    "。\n\n"};
inline constexpr Text kImportFailed{"This import operation failed.\n",
                                    "インポートは実行されませんでした。\n"};
inline constexpr Text kSourceNotFound{"The specified panel list data folder does not exist.\n",
                                      "指定されたパスが見つかりませんでした。\n"};
inline constexpr Text kNoDataFolder{
    "In this PC, there is no data which can be imported.\nPlease specify the existing path as "
    "second parameter.\n",
    "Lumelleのデータフォルダが見つかりませんでした。\nLumelle ネットワーク版 / Lumelle "
    "Proのパネル情報ファイルを含むフォルダのパスを第2引数で指定してください。\n"};
// The placeholder stands for the folder that was searched.
inline constexpr Text kNoHostsCsv{
    "'Hosts.csv' (KOVA panel list file) does not exist in '%s'.\nPlease specify the folder path "
    "which includes 'Host.csv'.\n",
    "'%s'にLumelle ネットワーク版 / Lumelle Proのパネル情報ファイル Hosts.csv "
    "が見つかりませんでした。\nHosts.csvを含むフォルダのパスを第2引数で指定してください。\n"};
// Takes the tenant as a string, then the number of existing panels as an int, in that order in
// both languages.
inline constexpr Text kAskReplacePanels{
    "In the tenant '%s', %d panels already exist.\nIf you import panel list data, all existing "
    "panels in the tenant will be removed. Do you continue to import panel list data? (y/n)",
    "運用グループ'%s'にはすでにパネルが[%d台]"
    "登録されています。\nパネルのインポートを行うとこれらのパネルは削除されます。よろしいですか？ "
    "(y/n)"};
// The same argument types as kAskReplacePanels, but the number counts the panels to be imported.
inline constexpr Text kAskImport{
    "Do you want to import panel list data into the tenant '%s'? %d panels will be imported. (y/n)",
    "運用グループ'%s'にLumelle ネットワーク版 / Lumelle "
    "Proのパネル登録データ[%d台]をインポートします。よろしいですか？ (y/n)"};
// Each of the two files has its own failure text, so the operator can tell which one was not
// imported.
inline constexpr Text kHostsNotImported{"Hosts.csv could not be imported.\n",
                                        "Hosts.csvのコピーに失敗しました。\n"};
inline constexpr Text kGroupsNotImported{"Groups.csv could not be imported.\n",
                                         "Groups.csvのコピーに失敗しました。\n"};
inline constexpr Text kNowImporting{"Now importing panels...\n",
                                    "パネルのインポートを実行しています...\n"};
inline constexpr Text kImported{"Panel list data has been imported.\n",
                                "インポートが完了しました。\n"};

}  // namespace texts
}  // namespace console
