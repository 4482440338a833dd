# cmake -DCHECKER=<CheckOneWriter.cmake> -DWORK=<scratch folder> -P CheckOneWriterTest.cmake
#
# Runs the one-writer check on a small tree of the program's folders that writes every file
# through the writer, then on copies of it with one snippet each. Every snippet that rewrites a
# file in place must be named in what the check says; every snippet that rewrites nothing
# must pass.
cmake_minimum_required(VERSION 3.16)

if(NOT CHECKER OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECKER=<CheckOneWriter.cmake> -DWORK=<scratch folder> -P CheckOneWriterTest.cmake")
endif()

# A tree that keeps to the rule: the writer itself may rename and open for writing.
function(write_good_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/platform/CheckedFileWriter.cpp"
       "bool CheckedFileWriter::commit()\n{\n    return ::rename(a, b) == 0;\n}\n"
       "int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);\n")
  file(WRITE "${root}/app/Export.cpp"
       "bool exportList(const QString &path, const QByteArray &bytes)\n{\n"
       "    return CheckedFileWriter::writeFile(path, bytes);\n}\n")
  # Tests are not the program.
  file(WRITE "${root}/tests/app/tst_export.cpp" "QFile f(path);\nf.open(QIODevice::WriteOnly);\n")
endfunction()

set(failures 0)
# check(<name> <expect: pass|fail> <snippet> [<file>]): the snippet goes into app/Snippet.cpp,
# or the file named.
function(check name expect snippet)
  set(root "${WORK}/${name}")
  write_good_tree("${root}")
  set(snippet_file "app/Snippet.cpp")
  if(ARGC GREATER 3)
    set(snippet_file "${ARGV3}")
  endif()
  file(WRITE "${root}/${snippet_file}" "void f()\n{\n${snippet}\n}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${CHECKER}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[\n ]+" " " said "${out}${err}")
  set(ok TRUE)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "fail")
    string(FIND "${said}" "${snippet_file}:" at)
    string(FIND "${said}" "app/Export.cpp" good)
    if(rc EQUAL 0 OR at EQUAL -1 OR NOT good EQUAL -1)
      set(ok FALSE)
    endif()
  endif()
  if(ok)
    message(STATUS "ok   ${name}")
  else()
    message(STATUS "FAIL ${name}: expected to ${expect}; exit ${rc}:\n${out}${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

check(good pass "    exportList(path, bytes);")

# Rewrites in place, each to be caught.
check(save_file fail "    QSaveFile file(path);")
check(rename fail "    ::rename(from, to);")
check(qfile_rename fail "    QFile::rename(from, to);")
check(member_rename fail "    file.rename(to);")
check(rename_on_two_lines fail "    ::rename\n        (from, to);")
check(member_rename_on_two_lines fail "    file.rename\n        (to);")
check(rename_taken_as_function fail "    std::function<bool(const QString &, const QString &)> move = &QFile::rename;")
check(renameat2 fail "    ::renameat2(AT_FDCWD, a, AT_FDCWD, b, 0);")
check(qfile_write_only fail "    QFile file(path);\n    file.open(QIODevice::WriteOnly);")
check(qfile_truncate fail "    if (!file.open(QFile::WriteOnly | QFile::Truncate))\n        return;")
check(qfile_read_write fail "    file->open(QIODevice::ReadWrite);")
check(text_stream_on_a_path fail
      "    QFile file(path);\n    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {\n        QTextStream out(&file);\n        out << text;\n    }")
check(posix_open_truncating fail "    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);")
check(posix_open_read_write fail "    const int fd = open(name, O_RDWR);")
check(posix_flags_on_their_own_line fail "    int flags = O_WRONLY | O_CREAT;\n    const int fd = ::open(name, flags, 0644);")
check(creat fail "    const int fd = creat(name, 0644);")
check(fopen fail "    FILE *f = fopen(name, \"w\");")
check(freopen fail "    freopen(name, \"w\", stdout);")
check(ofstream fail "    std::ofstream out(name);")
check(ofstream_unqualified fail "    ofstream out(name);")
check(fstream fail "    std::fstream out(name, std::ios::out);")
check(remove_then_copy fail "    QFile::remove(target);\n    QFile::copy(source, target);")
check(filesystem_copy fail "    std::filesystem::copy(source, target, std::filesystem::copy_options::overwrite_existing);")
check(copy_file fail "    std::filesystem::copy_file(source, target);")
check(qsavefile_in_a_header fail "    QSaveFile *m_file = nullptr; // kept open")
check(rewrite_beside_a_new_file fail
      "    a.open(QIODevice::WriteOnly); b.open(QIODevice::WriteOnly | QIODevice::NewOnly);")
check(rewrite_beside_an_append fail "    log.open(QIODevice::Append); file.open(QIODevice::WriteOnly);")
check(new_only_said_in_a_comment fail "    file.open(QIODevice::WriteOnly); // not NewOnly: replaced")
check(posix_rewrite_beside_a_new_file fail
      "    int a = ::open(x, O_WRONLY | O_TRUNC); int b = ::open(y, O_WRONLY | O_CREAT | O_EXCL);")
check(mode_in_a_variable fail
      "    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;\n    file.open(mode);")
check(open_on_two_lines fail "    file.open(\n        QIODevice::WriteOnly);")
check(filebuf fail "    std::filebuf buf;\n    buf.open(name, std::ios::out);")
check(image_saved_under_a_name fail "    image.save(path, \"PNG\");")
check(image_writer_on_a_name fail "    QImageWriter writer(path);\n    writer.write(image);")
check(pdf_writer_on_a_name fail "    QPdfWriter pdf(path);")
check(settings_in_a_file fail "    QSettings ini(path, QSettings::IniFormat);")
check(c_source fail "    int fd = open(name, O_WRONLY | O_TRUNC);" "app/snippet.c")
# A new file made under the name it keeps: a kill leaves it cut there.
check(new_file_under_its_name fail "    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);")
check(posix_new_file_under_its_name fail "    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);")
check(new_file_on_two_lines fail "    file.open(\n        QIODevice::WriteOnly | QIODevice::NewOnly);")
check(new_file_mode_in_a_variable fail
      "    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::NewOnly;\n    file.open(mode);")
check(copy_under_its_name fail "    copyFileTo(source, target);")
check(printer_on_a_name fail "    printer.setOutputFileName(path);")
check(printer_on_a_name_on_two_lines fail "    printer->setOutputFileName\n        (path);")
check(copy_under_its_name_on_two_lines fail "    ok = copyFileTo\n        (source, target, &failure);")

# Rewrites nothing.
# New files where the program makes them under their own names for a reason of its own (a
# side file renamed into a cache, a crash report), and copies into a backup's work folder.
check(new_file pass "    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);" "document/CStorage_thumbs.cpp")
check(posix_new_file pass "    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);" "platform/CrashHandler.cpp")
check(printer_beside_the_target pass
      "    printer.setOutputFileName(pdf.partPath());\n    printer.setOutputFileName(writer.temporaryPath());")
check(copy_into_a_work_folder pass "    copyFileTo(source, workCopy, &failure);" "document/CDataFile_backup.cpp")
check(whole_copy pass "    copyFileWhole(source, target);\n    CheckedFileWriter::copyToNewFile(source, target);")
check(append_only pass "    const int fd = ::open(name, O_WRONLY | O_APPEND | O_NOFOLLOW);")
check(qt_append_only pass "    log.open(QIODevice::WriteOnly | QIODevice::Append);")
check(buffer pass "    QBuffer buffer(&bytes);\n    buffer.open(QIODevice::WriteOnly);")
check(stream_on_bytes pass "    QDataStream out(&bytes, QIODevice::WriteOnly);")
check(reading pass "    file.open(QIODevice::ReadOnly);\n    const int fd = ::open(name, O_RDONLY);")
check(writer_renames pass "    CheckedFileWriter::renameInPlace(from, to);")
check(comment pass "    // QFile::copy and ::rename are not used here.")
check(open_on_two_lines_new_file pass "    file.open(\n        QIODevice::WriteOnly | QIODevice::NewOnly);"
      "structure/NewCollectionCheck.cpp")
check(mode_tested pass "    if ((mode & QIODevice::WriteOnly) && !(mode & QIODevice::Append))\n        return;")
check(writers_on_a_device pass
      "    QImageWriter writer(&out, \"jpg\");\n    QPdfWriter pdf(&file);\n    image.save(&buffer, \"PNG\");")
check(saved_to_a_stream pass "    datafile->save(stream, folder, target);\n    painter->save();")
check(name_holding_the_words pass "    backupRename(a, b);\n    renamed = true;\n    copyFileName();")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the one-writer check went wrong")
endif()
