; A DOS program that waits for a key the way many do: it asks the BIOS
; (INT 16h, function 01h) again and again whether a key is there, and takes
; it when one is. Escape ends it. Built with nasm -f bin into a .COM file.
        org 100h
poll:   mov ah, 01h             ; a key waiting? (ZF set: none)
        int 16h
        jz poll
        mov ah, 00h             ; take it
        int 16h
        cmp al, 1Bh             ; Escape
        jne poll
        mov ax, 4C00h           ; back to DOS
        int 21h
