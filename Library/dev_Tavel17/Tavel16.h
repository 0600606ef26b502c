// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Tavel16 part writes or reads.
#ifndef TAVEL16_H
#define TAVEL16_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P2IO    = 0x86;
sfr P3IO    = 0x89;
sfr P0PU    = 0x8A;
sfr P1PU    = 0x8B;
sfr P2PU    = 0x8C;
sfr P3PU    = 0x8D;
sfr P0OD    = 0x8E;
sfr P1OD    = 0x8F;
sfr P2OD    = 0x91;
sfr P3OD    = 0x92;
sfr P03DB   = 0x93;
sfr P12DB   = 0x94;
sfr P0FSR   = 0x95;
sfr P1FSRH  = 0x96;
sfr P1FSRL  = 0x97;
sfr P2FSR   = 0x99;
sfr P3FSR   = 0x9A;
sfr OSCCR   = 0x9B;
sfr BITCR   = 0x9C;
sfr SCCR    = 0x9D;
sfr ADCCRL  = 0x9E;
sfr ADCCRH  = 0x9F;
sfr ADCDRH  = 0xA1;
sfr ADCDRL  = 0xA2;
sfr ADWCRL  = 0xA3;
sfr ADWCRH  = 0xA4;
sfr ADWRCR0 = 0xA5;
sfr ADWRCR1 = 0xA6;
sfr ADWRCR2 = 0xA7;
sfr ADWRCR3 = 0xA9;
sfr IE1     = 0xAA;
sfr IE2     = 0xAB;
sfr IE3     = 0xAC;
sfr BUZCR   = 0xAD;
sfr BUZDR   = 0xAE;
sfr EIPOL0H = 0xAF;
sfr EIPOL0L = 0xB1;
sfr EIPOL1  = 0xB2;
sfr EIPOL2  = 0xB3;
sfr EIFLAG0 = 0xB4;
sfr EIFLAG1 = 0xB5;
sfr I2CSCLR = 0xB6;
sfr I2CSCHR = 0xB7;
sfr I2CSAR0 = 0xB9;
sfr I2CSAR1 = 0xBA;
sfr I2CCR   = 0xBB;
sfr SPICR   = 0xBC;
sfr SPISR   = 0xBD;
sfr T0CR    = 0xBE;
sfr T0DR    = 0xBF;
sfr T1CRH   = 0xC1;
sfr T1CRL   = 0xC2;
sfr T1ADRH  = 0xC3;
sfr T1ADRL  = 0xC4;
sfr T1BDRH  = 0xC5;
sfr T1BDRL  = 0xC6;
sfr T2CRH   = 0xC7;
sfr T2CRL   = 0xC9;
sfr T2ADRH  = 0xCA;
sfr T2ADRL  = 0xCB;
sfr T2BDRH  = 0xCC;
sfr T2BDRL  = 0xCD;
sfr UARTCR1 = 0xCE;
sfr UARTCR2 = 0xCF;
sfr UARTCR3 = 0xD1;
sfr UARTBD  = 0xD2;
sfr UARTST  = 0xD3;
sfr UARTDR  = 0xD4;
sfr WDTDR   = 0xD5;
sfr WDTCR   = 0xD6;
sfr WTCR    = 0xD7;
sfr WTDR    = 0xD9;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
