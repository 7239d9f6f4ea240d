; A DOS program that answers a key at once, the way a game should: it
; waits for a key through the BIOS (INT 16h, function 00h) and fills the
; mode 13h screen with the next colour. Escape ends it. Built with
; nasm -f bin into a .COM file; tests/bench/report.sh times the key to the
; first changed pixel in the DOS emulator with it, beside the game.
        org 100h
        mov ax, 0013h           ; 320 x 200, 256 colours
        int 10h
        mov ax, 0A000h
        mov es, ax
        mov bl, 1
next:   mov ah, 00h             ; wait for a key and take it
        int 16h
        cmp al, 1Bh             ; Escape
        je done
        mov al, bl
        xor di, di
        mov cx, 64000
        rep stosb
        inc bl
        jmp next
done:   mov ax, 0003h           ; back to text mode and to DOS
        int 10h
        mov ax, 4C00h
        int 21h
