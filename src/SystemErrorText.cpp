/*
 * Turns an errno value into a short Russian phrase, falling back to the bare number for codes not
 * listed.
 */
#include "SystemErrorText.h"

#include <cerrno>

std::string systemErrorText(int code) {
    switch (code) {
        case ENOSPC: return "на диске не осталось места";
        case EDQUOT: return "превышена дисковая квота";
        case EACCES:
        case EPERM: return "нет прав доступа";
        case EEXIST: return "файл уже существует";
        case ENOENT: return "нет такого файла или каталога";
        case ENOTDIR: return "часть пути не является каталогом";
        // open() with O_NOFOLLOW fails with this code when the path's last part is a symbolic
        // link.
        case ELOOP: return "путь ведёт через символическую ссылку";
        case EROFS: return "файловая система доступна только для чтения";
        case EFBIG: return "файл слишком велик";
        case ENAMETOOLONG: return "слишком длинное имя файла";
        case EMFILE:
        case ENFILE: return "открыто слишком много файлов";
        case EIO: return "ошибка ввода-вывода";
        // Linux's code for a shared library that cannot be accessed, hence a module here.
        case ELIBACC: return "не найден модуль записи звука";
        // The number stays visible: EINVAL, 22 on Linux, gives "системная ошибка 22".
        default: return "системная ошибка " + std::to_string(code);
    }
}
