# launcher_shell: frameless window type, portal login window and the shell object.
